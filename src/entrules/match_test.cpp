#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "entrules/entrules.h"

namespace skylark::entrules {
namespace {

// Tests that install rules of their own put the rules in force back afterwards.
class Installed : public ::testing::Test {
 protected:
  void SetUp() override { saved = *current(); }
  void TearDown() override { apply(saved); }

  // Installs the rules of a rule file, which must parse without problems.
  static void install(std::string_view text) {
    Parsed p = parseRules(text);
    ASSERT_TRUE(p.problems.empty()) << p.problems[0];
    apply(store{std::move(p.rules), "test"});
  }

  store saved;
};

// The baseline's rules as a list body, to be placed after rules of a user file.
std::string baselineBody() {
  const std::string_view file = embedded::baselineRules();
  const auto at = file.find("\"rules\"");
  const auto open = file.find('[', at);
  const auto close = file.rfind(']');
  return std::string(file.substr(open + 1, close - open - 1));
}

TEST(Baseline, IsInstalledWithFourIgnoringRules) {
  const auto s = current();
  EXPECT_EQ(s->desc, "4 embedded");
  std::vector<std::string> names;
  for (const compiled& r : s->rules) {
    names.push_back(r.name);
    EXPECT_TRUE(r.ignore) << r.name;
    EXPECT_EQ(r.templates.size(), 1u) << r.name;
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"monster mods", "anomalies", "spell effects", "critters"}));
  EXPECT_TRUE(parseRules(embedded::baselineRules()).problems.empty());
}

TEST(Baseline, Verdicts) {
  struct {
    const char* path;
    Verdict want;
  } cases[] = {
      {"Metadata/Monsters/MonsterMods/MonsterAuraPhysicalThorns1", {"monster mods", true}},
      {"metadata/monsters/MONSTERMODS/MonsterAuraPhysicalThorns1", {"monster mods", true}},
      {"Metadata/Monsters/Anomalies/Rift", {"anomalies", true}},
      {"Metadata/Effects/Spells/Fireball", {"spell effects", true}},
      {"Metadata/Critters/Rat", {"critters", true}},
      {"Metadata/Monsters/Fixture/Fixturenormal", {"", false}},
      {"Metadata/Monsters/Fixture/Fixturerare", {"", false}},
      {"Metadata/MiscellaneousObjects/Waypoint", {"", false}},
      {"Other/Metadata/Critters/Rat", {"", false}},
      {"", {"", false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Match(c.path), c.want) << c.path;
    EXPECT_EQ(Match(c.path), c.want) << c.path << " (cached)";
  }
}

TEST_F(Installed, TheFirstMatchingRuleDecides) {
  install(R"({"rules":[
    {"name":"keep the boss","templates":["^Metadata/Monsters/&Boss"]},
    {"name":"all monsters","templates":["nothing here", "^Metadata/Monsters/"],"ignore":true}
  ]})");
  EXPECT_EQ(Match("Metadata/Monsters/Wolf"), (Verdict{"all monsters", true}));
  EXPECT_EQ(Match("Metadata/Monsters/WolfBoss"), (Verdict{"keep the boss", false}));
  EXPECT_EQ(Match("Metadata/Chests/Box"), (Verdict{"", false}));
}

TEST_F(Installed, AUserRuleDisplacesABaselineRuleOfTheSameName) {
  const Parsed p = parseRules(R"({"rules":[{"name":"  critters  ","templates":[]},)" +
                              baselineBody() + "]}");
  EXPECT_EQ(p.problems,
            std::vector<std::string>{"rule \"critters\" appears twice; the later one is ignored"});
  ASSERT_EQ(p.rules.size(), 4u);
  EXPECT_EQ(p.rules[0].name, "critters");
  EXPECT_TRUE(p.rules[0].templates.empty());
  apply(store{p.rules, "user"});
  EXPECT_EQ(Match("Metadata/Critters/Rat"), (Verdict{"", false}));
  EXPECT_EQ(Match("Metadata/Effects/Spells/Fireball"), (Verdict{"spell effects", true}));
  EXPECT_EQ(current()->desc, "user");
}

TEST_F(Installed, CacheCountsMissesAndApplyEmptiesIt) {
  install(R"({"rules":[{"name":"wolves","templates":["Wolf"],"ignore":true}]})");
  const std::uint64_t before = misses();
  EXPECT_TRUE(Match("Metadata/Monsters/Wolf").Ignore);
  EXPECT_EQ(misses(), before + 1);
  EXPECT_TRUE(Match("Metadata/Monsters/Wolf").Ignore);
  EXPECT_EQ(misses(), before + 1);

  install(R"({"rules":[]})");
  EXPECT_EQ(Match("Metadata/Monsters/Wolf"), (Verdict{"", false}));
  EXPECT_EQ(misses(), before + 2);
}

TEST_F(Installed, AVerdictOfReplacedRulesIsNotCached) {
  install(R"({"rules":[{"name":"old","templates":["Wolf"],"ignore":true}]})");
  const std::string path = "Metadata/Monsters/Wolf";
  // A Match that has looked up the cache and decided under the old rules...
  ASSERT_FALSE(detail::cached(path));
  const detail::decision d = detail::decide(path);
  EXPECT_EQ(d.verdict, (Verdict{"old", true}));
  // ... while new rules are installed ...
  install(R"({"rules":[{"name":"new","templates":["Wolf"]}]})");
  detail::remember(path, d);
  // ... leaves the new rules' cache without its verdict.
  EXPECT_FALSE(detail::cached(path));
  EXPECT_EQ(Match(path), (Verdict{"new", false}));
  EXPECT_EQ(detail::cached(path), (Verdict{"new", false}));
}

TEST_F(Installed, MatchWhileRulesChange) {
  // Threads match while rule sets are swapped under them; once the swapping is over, every
  // verdict is the last rule set's, whatever the threads left in the cache on the way.
  const std::vector<std::string> paths = {"Metadata/Monsters/Wolf", "Metadata/Critters/Rat",
                                          "Metadata/Chests/Box"};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      while (!stop.load()) {
        for (const std::string& p : paths) Match(p);
      }
    });
  }
  for (int round = 0; round < 200; ++round) {
    install(round % 2 ? R"({"rules":[{"name":"odd","templates":["Wolf"],"ignore":true}]})"
                      : R"({"rules":[{"name":"even","templates":["Rat|Box"],"ignore":true}]})");
  }
  install(R"({"rules":[{"name":"last","templates":["Box"]}]})");
  stop = true;
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(Match(paths[0]), (Verdict{"", false}));
  EXPECT_EQ(Match(paths[1]), (Verdict{"", false}));
  EXPECT_EQ(Match(paths[2]), (Verdict{"last", false}));
}

struct row {
  int id;
  std::string path;
};

TEST(Filter, DropsIgnoredRowsInOrder) {
  std::vector<row> rows = {
      {1, "Metadata/Monsters/Wolf"},           {2, "Metadata/Critters/Rat"},
      {3, "Metadata/Chests/Box"},              {4, "Metadata/Effects/Fire"},
      {5, "Metadata/Monsters/MonsterMods/X"},  {6, "Metadata/Monsters/Bear"},
  };
  auto [kept, dropped] = Filter(std::move(rows), [](const row& r) { return r.path; });
  EXPECT_EQ(dropped, 3u);
  std::vector<int> ids;
  for (const row& r : kept) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<int>{1, 3, 6}));
}

TEST(Filter, HandsBackTheSameListWhenNothingIsDropped) {
  std::vector<row> rows = {{1, "Metadata/Monsters/Wolf"}, {2, "Metadata/Chests/Box"}};
  const row* storage = rows.data();
  const std::string* firstPath = &rows[0].path;
  auto [kept, dropped] = Filter(std::move(rows), [](const row& r) -> const std::string& {
    return r.path;
  });
  EXPECT_EQ(dropped, 0u);
  EXPECT_EQ(kept.data(), storage);
  EXPECT_EQ(&kept[0].path, firstPath);
  ASSERT_EQ(kept.size(), 2u);

  auto [none, zero] = Filter(std::vector<row>{}, [](const row& r) { return r.path; });
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(zero, 0u);
}

}  // namespace
}  // namespace skylark::entrules
