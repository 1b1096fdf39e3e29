#include "entrules/rule_file.h"

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>
#include <utf8proc.h>

#include "base/format.h"
#include "base/text.h"

namespace skylark::entrules {

namespace {

using json = nlohmann::json;

// The decoder's reason is cut to this many bytes: it quotes what it last read, which can be as
// long as the file.
constexpr std::size_t maxReasonBytes = 240;

// The decoder's message without its "[json.exception.parse_error.101] " tag, cut to
// maxReasonBytes at a character boundary. The message quotes what the decoder last read, which
// may be ill-formed UTF-8; each byte that starts no valid sequence becomes U+FFFD, so the
// reason is always text that can be shown.
std::string decoderReason(const std::string& what) {
  std::string_view s = what;
  if (s.starts_with("[json.exception.")) {
    const auto end = s.find("] ");
    if (end != std::string_view::npos) s.remove_prefix(end + 2);
  }
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    utf8proc_int32_t c = -1;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                    static_cast<utf8proc_ssize_t>(s.size() - i), &c);
    const std::size_t len = n > 0 ? static_cast<std::size_t>(n) : 1;
    if (out.size() + len > maxReasonBytes) {
      out += "…";
      break;
    }
    if (n > 0) {
      out.append(s.substr(i, len));
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += len;
  }
  return out;
}

// Walks the decoder's events in document order, so that the later of two keys that differ only
// in case wins (a decoded tree would keep one order of its own).
class reader {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  bool null() { return scalar("null", nullptr, nullptr); }
  bool boolean(bool v) { return scalar("a boolean", &v, nullptr); }
  bool number_integer(number_integer_t) { return scalar("a number", nullptr, nullptr); }
  bool number_unsigned(number_unsigned_t) { return scalar("a number", nullptr, nullptr); }
  bool number_float(number_float_t, const string_t&) { return scalar("a number", nullptr, nullptr); }
  bool string(string_t& v) { return scalar("a text", nullptr, &v); }
  bool binary(binary_t&) { return scalar("binary data", nullptr, nullptr); }

  bool start_object(std::size_t) { return open(false); }
  bool start_array(std::size_t) { return open(true); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& k) {
    if (typeFault || skip > 0) return true;
    const std::string lower = base::LowerASCII(k);
    if (where == inTop) {
      want = lower == "rules" ? wantRules : wantSkip;
    } else if (where == inRule) {
      want = lower == "name"        ? wantName
             : lower == "templates" ? wantTemplates
             : lower == "ignore"    ? wantIgnore
             : lower == "note"      ? wantNote
                                    : wantSkip;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    syntaxFault = decoderReason(ex.what());
    return false;
  }

  std::pair<std::vector<rawRule>, base::MaybeError> result() {
    if (syntaxFault) return {{}, base::Error(*syntaxFault)};
    if (typeFault) return {{}, base::Error(*typeFault)};
    return {std::move(rules), std::nullopt};
  }

 private:
  enum place { atTop, inTop, inRules, inRule, inTemplates, done };
  enum field { wantSkip, wantRules, wantName, wantTemplates, wantIgnore, wantNote };

  // Records the first type fault; the walk goes on only so that a later syntax fault, which
  // takes precedence, is still found.
  bool fault(std::string msg) {
    if (!typeFault) typeFault = std::move(msg);
    return true;
  }

  int ruleIndex() const { return static_cast<int>(rules.size()); }

  bool scalar(const char* what, const bool* b, std::string* s) {
    if (typeFault || skip > 0) return true;
    switch (where) {
      case atTop:
        return fault(base::Sprintf("the top level is %s, not an object", what));
      case inRules:
        return fault(base::Sprintf("rule %d is %s, not an object", ruleIndex(), what));
      case inTemplates:
        if (!s) {
          return fault(base::Sprintf("rule %d: template %d is %s, not text", ruleIndex(),
                                     cur.templates.size(), what));
        }
        cur.templates.push_back(std::move(*s));
        return true;
      case inTop:
        if (want == wantRules) return fault(base::Sprintf("\"rules\" is %s, not a list", what));
        return true;
      case inRule:
        switch (want) {
          case wantName:
            if (!s) return fault(base::Sprintf("rule %d: \"name\" is %s, not text", ruleIndex(), what));
            cur.name = std::move(*s);
            return true;
          case wantNote:
            if (!s) return fault(base::Sprintf("rule %d: \"note\" is %s, not text", ruleIndex(), what));
            cur.note = std::move(*s);
            return true;
          case wantIgnore:
            if (!b) {
              return fault(
                  base::Sprintf("rule %d: \"ignore\" is %s, not true or false", ruleIndex(), what));
            }
            cur.ignore = *b;
            return true;
          case wantTemplates:
            return fault(base::Sprintf("rule %d: \"templates\" is %s, not a list of texts",
                                       ruleIndex(), what));
          default:
            return true;
        }
      case done:
        return true;
    }
    return true;
  }

  bool open(bool list) {
    if (typeFault) return true;
    if (skip > 0) {
      ++skip;
      return true;
    }
    const char* what = list ? "a list" : "an object";
    switch (where) {
      case atTop:
        if (list) return fault(base::Sprintf("the top level is %s, not an object", what));
        where = inTop;
        return true;
      case inTop:
        if (want == wantRules) {
          if (!list) return fault(base::Sprintf("\"rules\" is %s, not a list", what));
          rules.clear();  // a later "rules" replaces an earlier one
          where = inRules;
          return true;
        }
        skip = 1;
        return true;
      case inRules:
        if (list) return fault(base::Sprintf("rule %d is %s, not an object", ruleIndex(), what));
        cur = rawRule{};
        where = inRule;
        return true;
      case inRule:
        if (want == wantTemplates) {
          if (!list) {
            return fault(base::Sprintf("rule %d: \"templates\" is %s, not a list of texts",
                                       ruleIndex(), what));
          }
          cur.templates.clear();  // a later "templates" replaces an earlier one
          where = inTemplates;
          return true;
        }
        if (want == wantName || want == wantNote) {
          return fault(base::Sprintf("rule %d: \"%s\" is %s, not text", ruleIndex(),
                                     want == wantName ? "name" : "note", what));
        }
        if (want == wantIgnore) {
          return fault(
              base::Sprintf("rule %d: \"ignore\" is %s, not true or false", ruleIndex(), what));
        }
        skip = 1;
        return true;
      case inTemplates:
        return fault(base::Sprintf("rule %d: template %d is %s, not text", ruleIndex(),
                                   cur.templates.size(), what));
      case done:
        return true;
    }
    return true;
  }

  bool close() {
    if (typeFault) return true;
    if (skip > 0) {
      --skip;
      return true;
    }
    switch (where) {
      case inTop:
        where = done;
        break;
      case inRules:
        where = inTop;
        break;
      case inRule:
        rules.push_back(std::move(cur));
        where = inRules;
        break;
      case inTemplates:
        where = inRule;
        break;
      default:
        break;
    }
    return true;
  }

  place where = atTop;
  field want = wantSkip;
  std::int64_t skip = 0;  // depth inside a value that is not read
  rawRule cur;
  std::vector<rawRule> rules;
  std::optional<std::string> typeFault;
  std::optional<std::string> syntaxFault;
};

}  // namespace

std::pair<std::vector<rawRule>, base::MaybeError> readRuleFile(std::string_view text) {
  reader r;
  json::sax_parse(text.begin(), text.end(), &r, json::input_format_t::json, /*strict=*/true,
                  /*ignore_comments=*/false);
  return r.result();
}

}  // namespace skylark::entrules
