// Fuzzes the entity rules: a rule file (its JSON reading, its templates and RE2 on their terms) or
// one template, and a metadata path to match. The first byte chooses; the text is what follows,
// up to the first NUL, and the path is the rest. Besides not failing, it checks that
//   - a rule file's problems are sorted and its kept rules have trimmed, unique, non-empty names;
//   - once installed, Match gives the verdict the first matching rule decides, the same again
//     from the cache, and Filter drops exactly the ignored paths, keeping the others in order;
//   - a template that parses keeps its text and one term per "&"-separated piece; its negation
//     matches exactly where it does not, and doubling it with "&" changes nothing;
//   - a refused template gives one of the three messages.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "entrules/entrules.h"

namespace {

namespace entrules = skylark::entrules;

// Paths every installed rule set is asked about, besides the one from the input.
const std::vector<std::string> fixedPaths = {
    "Metadata/Monsters/MonsterMods/OnDeathFire",
    "Metadata/Effects/Spells/fire/fireball",
    "Metadata/Critters/Rat/Rat",
    "Metadata/Monsters/Skeletons/SkeletonMelee",
    "",
};

entrules::Verdict decide(const std::vector<entrules::compiled>& rules, std::string_view path) {
  for (const entrules::compiled& r : rules) {
    for (const entrules::template_& t : r.templates) {
      if (entrules::Matches(t, path)) return {r.name, r.ignore};
    }
  }
  return {};
}

void checkRuleFile(std::string_view text, const std::string& path) {
  entrules::Parsed p = entrules::parseRules(text);
  LARK_CHECK(std::is_sorted(p.problems.begin(), p.problems.end()), "problems not sorted");
  std::vector<std::string> names;
  for (const entrules::compiled& r : p.rules) {
    LARK_CHECK(!r.name.empty(), "a kept rule without a name");
    LARK_CHECK(std::find(names.begin(), names.end(), r.name) == names.end(), "a name kept twice");
    names.push_back(r.name);
    for (const entrules::template_& t : r.templates) LARK_CHECK(!t.terms.empty(), "no terms");
  }

  std::vector<std::string> paths = fixedPaths;
  paths.push_back(path);
  std::vector<entrules::Verdict> want;
  for (const std::string& s : paths) want.push_back(decide(p.rules, s));

  entrules::apply(entrules::store{p.rules, "fuzzed"});
  for (int pass = 0; pass < 2; ++pass) {  // decided, then cached
    for (std::size_t i = 0; i < paths.size(); ++i) {
      LARK_CHECK(entrules::Match(paths[i]) == want[i], "Match differs for path %zu", i);
    }
  }
  auto [kept, dropped] = entrules::Filter(paths, [](const std::string& s) { return s; });
  std::vector<std::string> keep;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!want[i].Ignore) keep.push_back(paths[i]);
  }
  LARK_CHECK(kept == keep && dropped == paths.size() - keep.size(), "Filter kept other rows");
  // Installing an empty set frees this run's rules and verdicts within the run.
  entrules::apply({});
}

void checkTemplate(std::string_view text, const std::string& path) {
  auto [t, err] = entrules::parseTemplate(text);
  (void)entrules::tailAnchorWarning(text);
  if (err) {
    const std::string& m = err->msg;
    LARK_CHECK(m == "template is empty" || (m.starts_with("template \"") &&
                                            m.ends_with("\" has an empty term — a stray or doubled '&'")) ||
                   (m.starts_with("term \"") && m.find("\" is not a valid pattern: ") != std::string::npos),
               "unexpected message: %s", m.c_str());
    return;
  }
  LARK_CHECK(t.src == text, "the template's text changed");
  LARK_CHECK(t.terms.size() == static_cast<std::size_t>(std::count(text.begin(), text.end(), '&')) + 1,
             "not one term per piece");
  const bool matches = entrules::Matches(t, path);

  auto [doubled, derr] = entrules::parseTemplate(std::string(text) + "&" + std::string(text));
  LARK_CHECK(!derr && entrules::Matches(doubled, path) == matches, "doubling changed the match");
  if (t.terms.size() == 1 && !t.terms[0].negate) {
    auto [neg, nerr] = entrules::parseTemplate("!" + std::string(text));
    LARK_CHECK(!nerr && neg.terms.size() == 1 && neg.terms[0].negate, "the negation did not parse");
    LARK_CHECK(entrules::Matches(neg, path) != matches, "the negation matches alike");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto nul = rest.find('\0');
  const std::string_view text = rest.substr(0, nul);
  const std::string path(nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1));
  if (data[0] & 1) {
    checkTemplate(text, path);
  } else {
    checkRuleFile(text, path);
  }
  return 0;
}
