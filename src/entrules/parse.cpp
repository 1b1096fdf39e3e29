// Parsing rule files and templates into their compiled forms.
#include <algorithm>
#include <set>

#include <re2/re2.h>

#include "base/format.h"
#include "base/unicode.h"
#include "entrules/entrules.h"
#include "entrules/rule_file.h"

namespace skylark::entrules {

namespace {

// The pieces of a template between its "&"s, each trimmed, with one leading "!" dropped (and
// the rest trimmed again) and noted.
struct piece {
  std::string_view text;
  bool negate = false;
};

std::vector<piece> pieces(std::string_view tmpl) {
  std::vector<piece> out;
  for (std::size_t start = 0;;) {
    const std::size_t amp = tmpl.find('&', start);
    piece p{base::TrimUnicodeSpace(
        tmpl.substr(start, amp == std::string_view::npos ? amp : amp - start))};
    if (p.text.starts_with('!')) {
      p.negate = true;
      p.text = base::TrimUnicodeSpace(p.text.substr(1));
    }
    out.push_back(p);
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return out;
}

}  // namespace

std::pair<template_, base::MaybeError> parseTemplate(std::string_view text) {
  if (base::TrimUnicodeSpace(text).empty()) return {{}, base::MakeError("template is empty")};
  template_ t;
  t.src = std::string(text);
  RE2::Options opts;
  opts.set_log_errors(false);  // a bad pattern is reported as a problem, not on stderr
  for (const piece& p : pieces(text)) {
    if (p.text.empty()) {
      return {{}, base::MakeError("template %q has an empty term — a stray or doubled '&'", text)};
    }
    auto re = std::make_shared<const RE2>("(?i)" + std::string(p.text), opts);
    if (!re->ok()) {
      return {{},
              base::MakeError("term %q in template %q is not a valid pattern: %v", p.text, text,
                              re->error())};
    }
    t.terms.push_back(term{std::move(re), p.negate});
  }
  return {std::move(t), std::nullopt};
}

std::string tailAnchorWarning(std::string_view text) {
  for (const piece& p : pieces(text)) {
    if (p.text.ends_with('$')) {
      return base::Sprintf(
          "template %q anchors on the end of the path with '$', but metadata paths are "
          "truncated at %d characters, so this rule fails silently on longer ones — anchor on a "
          "distinctive middle fragment instead",
          text, metadataWindow);
    }
  }
  return "";
}

bool Matches(const template_& t, std::string_view path) {
  for (const term& tm : t.terms) {
    const bool found = RE2::PartialMatch(path, *tm.re);
    if (found == tm.negate) return false;
  }
  return true;
}

Parsed parseRules(std::string_view text) {
  Parsed out;
  auto [raws, err] = readRuleFile(text);
  if (err) {
    out.problems.push_back(base::Sprintf("not readable JSON (%v)", *err));
    return out;
  }
  std::set<std::string, std::less<>> names;
  for (std::size_t i = 0; i < raws.size(); ++i) {
    const rawRule& raw = raws[i];
    const std::string name(base::TrimUnicodeSpace(raw.name));
    if (name.empty()) {
      out.problems.push_back(base::Sprintf("rule %d has no name", i));
      continue;
    }
    if (!names.insert(name).second) {
      out.problems.push_back(base::Sprintf("rule %q appears twice; the later one is ignored", name));
      continue;
    }
    compiled c;
    c.name = name;
    c.ignore = raw.ignore;
    for (const std::string& src : raw.templates) {
      auto [t, terr] = parseTemplate(src);
      if (terr) {
        out.problems.push_back(base::Sprintf("%s: %v", name, *terr));
        continue;
      }
      if (std::string w = tailAnchorWarning(src); !w.empty()) {
        out.problems.push_back(base::Sprintf("%s: %s", name, w));
      }
      c.templates.push_back(std::move(t));
    }
    out.rules.push_back(std::move(c));
  }
  std::sort(out.problems.begin(), out.problems.end());
  return out;
}

std::string embeddedDesc(const Parsed& p) {
  std::string desc = base::Sprintf("%d embedded", p.rules.size());
  if (!p.problems.empty()) {
    desc += base::Sprintf(" — %d REJECTED: %v", p.problems.size(), p.problems);
  }
  return desc;
}

}  // namespace skylark::entrules
