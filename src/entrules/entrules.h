// Entity rules: which entities are not worth marking, decided from the metadata path alone.
//
// A rule file is a JSON object whose "rules" key lists rule objects, each with "name" (text,
// unique in the file once trimmed), "templates" (a list of texts), "ignore" (true or false,
// false when absent) and "note" (text, for people). Keys are matched without regard to case,
// the later of two duplicate keys wins, every other key is ignored, and a value of the wrong
// JSON type, like text that is not JSON or not UTF-8, makes the whole file unreadable.
//
// A template is one or more terms joined by "&"; it matches a path when every term does. A
// term is an RE2 pattern, matched case-insensitively anywhere in the path; a leading "!" negates
// it (the pattern must not be found). Rules are tried in order and the first rule with a
// matching template decides whether the path is ignored; no match keeps it.
//
// A baseline rule file is compiled in; it is parsed and installed on first use of the module,
// before any other rule set, so the rules in force are always the baseline or a set given to
// apply. Problems with a rule file never stop the program: they are sorted in byte order and
// kept in the installed store's description.
//
// Thread safety: Match, current and apply may be called from several threads at once. Verdicts
// are cached per path; apply empties the cache, and a verdict decided from the rules that were
// in force before an apply is never stored in the cache that came with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace re2 {
class RE2;
}

namespace skylark::embedded {
// The baseline rule file, as compiled in.
std::string_view baselineRules();
}  // namespace skylark::embedded

namespace skylark::entrules {

// How much of the game's metadata path an entity's Path holds; a term anchored on the end with
// "$" cannot match a longer path, whose real end is cut off.
inline constexpr int metadataWindow = 128;

// One compiled term of a template: found when re matches anywhere in the path, satisfied when
// found differs from negate.
struct term {
  std::shared_ptr<const re2::RE2> re;  // compiled once, shared read-only
  bool negate = false;
};

// A parsed template (the name `template` is taken by the language): its text as written and
// its terms in order.
struct template_ {
  std::string src;
  std::vector<term> terms;
};

// One kept rule: its trimmed name, whether it ignores, and the templates that parsed.
struct compiled {
  std::string name;
  bool ignore = false;
  std::vector<template_> templates;
};

// An installed rule set: the rules in order and a one-line description for people.
struct store {
  std::vector<compiled> rules;
  std::string desc;
};

// The answer for one path: the name of the deciding rule (empty when none) and whether the
// path is ignored.
struct Verdict {
  std::string Rule;
  bool Ignore = false;
  bool operator==(const Verdict&) const = default;
};

struct Parsed {
  std::vector<compiled> rules;        // the kept rules, in file order
  std::vector<std::string> problems;  // sorted in byte order
};

// Parses a rule file. Text that cannot be read gives no rules and the one problem
// "not readable JSON (<reason>)". Otherwise each rule in order: an empty name gives
// "rule N has no name" (N counts from 0) and a name already taken gives
// "rule \"NAME\" appears twice; the later one is ignored", and the rule is dropped; a template
// that fails gives "NAME: <error>" and is left out of its rule; a template that anchors on the
// end gives "NAME: <warning>" and is kept. A kept rule may have no templates; it never matches.
Parsed parseRules(std::string_view text);

// Parses and compiles one template. Errors:
//   template is empty
//   template "T" has an empty term — a stray or doubled '&'
//   term "X" in template "T" is not a valid pattern: <RE2's reason>
std::pair<template_, base::MaybeError> parseTemplate(std::string_view text);

// The warning for a template one of whose terms ends in "$" (it cannot match a path longer
// than metadataWindow), or empty.
std::string tailAnchorWarning(std::string_view text);

// Whether a parsed template matches a path.
bool Matches(const template_& t, std::string_view path);

// The description of a rule set parsed from the baseline: "N embedded", followed by
// " — M REJECTED: [problems]" when there were problems.
std::string embeddedDesc(const Parsed& p);

// Installs a rule set and empties the verdict cache.
void apply(store s);

// The installed rule set.
std::shared_ptr<const store> current();

// The verdict for one path under the installed rules, cached per path.
Verdict Match(std::string_view path);

// How many times Match found no cached verdict, since the program started.
std::uint64_t misses();

// The steps of Match, exposed so that their interleaving with apply can be exercised: look up
// the cache (counting a miss), decide under the rules in force, and remember the decision in
// the cache, unless an apply has installed other rules since it was decided.
namespace detail {
struct decision {
  Verdict verdict;
  std::uint64_t generation = 0;  // which installed rule set decided it
};
std::optional<Verdict> cached(std::string_view path);
decision decide(std::string_view path);
void remember(std::string_view path, const decision& d);
}  // namespace detail

// Drops the rows whose path the installed rules ignore, keeping the others in order; returns
// the kept rows and the number dropped. When nothing is dropped the list handed in is handed
// back untouched (the same storage, no element moved or copied) with 0; pass it as an rvalue
// so that no copy is made on the way in either.
template <class Row, class PathOf>
std::pair<std::vector<Row>, std::size_t> Filter(std::vector<Row> rows, PathOf&& pathOf) {
  std::size_t i = 0;
  while (i < rows.size() && !Match(pathOf(rows[i])).Ignore) ++i;
  if (i == rows.size()) return {std::move(rows), 0};
  std::size_t kept = i;
  for (++i; i < rows.size(); ++i) {
    if (Match(pathOf(rows[i])).Ignore) continue;
    rows[kept++] = std::move(rows[i]);
  }
  const std::size_t dropped = rows.size() - kept;
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(kept), rows.end());
  return {std::move(rows), dropped};
}

}  // namespace skylark::entrules
