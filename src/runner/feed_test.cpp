#include "runner/feed.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace larkbench {
namespace {

// A game whose answers the test sets directly; only what the feed reads matters.
class stubState : public plugin::StateSource {
 public:
  bool ok = true;
  std::uint64_t area = 0xA1EA;
  std::vector<game::Entity> rows;
  bool rowsOK = true;
  game::Vitals life{1000, 1000}, es{0, 0};
  bool lifeOK = true;

  bool OK() override { return ok; }
  std::uint64_t AreaID() override { return area; }
  std::pair<game::Vitals, bool> Vitals(const game::Resource& r) override {
    if (r == "life") return {life, lifeOK};
    if (r == "es") return {es, true};
    return {{}, false};
  }
  Pos PlayerPos() override { return {}; }
  std::pair<std::vector<game::Entity>, bool> Entities() override { return {rows, rowsOK}; }
  std::pair<game::Progress, bool> Progress() override { return {{}, false}; }
  std::pair<std::vector<game::Buff>, bool> Buffs() override { return {{}, false}; }
  std::pair<game::PlayerStats, bool> Stats() override { return {{}, false}; }
  std::pair<bool, bool> PanelOpen() override { return {false, false}; }
  std::pair<std::vector<game::Flask>, base::MaybeError> Flasks() override {
    return {{}, base::MakeError("no belt")};
  }
};

game::Entity monster(std::uint64_t addr, std::string name) {
  game::Entity e;
  e.Addr = addr;
  e.Name = std::move(name);
  e.IsMonster = e.Hostile = e.Alive = e.Detailed = e.LifeOK = true;
  e.HP = e.HPMax = 100;
  return e;
}

TEST(FeedHistorian, MonsterEventsComeBeforeThePlayers) {
  events::Historian h;
  stubState src;
  src.rows = {monster(1, "Zombie")};
  EXPECT_TRUE(feedHistorian(h, src, 0.0).empty());
  src.rows.push_back(monster(2, "Bat"));
  src.life.Current = 940;
  src.es = {0, 0};
  EXPECT_EQ(describeEvents(feedHistorian(h, src, 0.05)), "appeared Bat, damage 60");
  src.rows[1].HP = 0;
  src.life.Current = 0;
  EXPECT_EQ(describeEvents(feedHistorian(h, src, 0.1)),
            "died Bat (inferred=false), damage 940, player_died");
  events::EventsSnapshot snap = h.Snapshot();
  EXPECT_EQ(snap.Tally.Kills, 1);
  EXPECT_EQ(snap.Tally.DamageTaken, 1000);
}

TEST(FeedHistorian, AnUnreadableGameHasNoZone) {
  events::Historian h;
  stubState src;
  src.ok = false;  // the entity list and area still answer, but must not be used
  src.rows = {monster(1, "Zombie")};
  feedHistorian(h, src, 0);
  src.rows.push_back(monster(2, "Bat"));
  src.life.Current = 900;
  EXPECT_EQ(describeEvents(feedHistorian(h, src, 1)), "damage 100");
  EXPECT_TRUE(h.Snapshot().Zones->empty());
}

TEST(FeedHistorian, APortalIsAZoneChange) {
  events::Historian h;
  stubState src;
  src.rows = {monster(1, "Zombie")};
  feedHistorian(h, src, 0);
  // The loading screen: no area, and the list seen there is not compared.
  src.area = 0;
  src.rows = {};
  EXPECT_TRUE(feedHistorian(h, src, 1).empty());
  EXPECT_TRUE(feedHistorian(h, src, 2).empty());
  src.area = 0xB2EB;
  src.rows = {monster(1, "Zombie"), monster(3, "")};
  src.rows[1].Path = "Metadata/Monsters/Rat";
  EXPECT_EQ(describeEvents(feedHistorian(h, src, 3)), "zone 0xB2EB, appeared Zombie, appeared Rat");
}

events::Event ev(std::string kind) {
  events::Event e;
  e.Kind = std::move(kind);
  return e;
}

TEST(EventLabel, NameElsePathsLastElement) {
  struct Case {
    std::string name, path, want;
  };
  std::vector<Case> cases = {
      {"Boss", "Metadata/Monsters/Zombie", "Boss"},
      {"", "Metadata/Monsters/Zombie", "Zombie"},
      {"", "Zombie", "Zombie"},
      {"", "Metadata/Monsters/", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    events::Event e = ev("appeared");
    e.Name = c.name;
    e.Path = c.path;
    EXPECT_EQ(eventLabel(e), c.want) << c.name << " " << c.path;
  }
}

TEST(DescribeEvents, OnePartPerEvent) {
  struct Case {
    const char* name;
    events::Event ev;
    std::string want;
  };
  auto with = [](events::Event e, auto set) { return set(e), e; };
  events::Event boss = ev("cast");
  boss.Name = "Boss";
  std::vector<Case> cases = {
      {"cast with skill at me",
       with(boss, [](events::Event& e) { e.Skill = "fire\"ball\n", e.AtMe = true; }),
       "cast Boss \"fire\\\"ball\\n\" at_me"},
      {"cast with skill", with(boss, [](events::Event& e) { e.Skill = "slam"; }),
       "cast Boss \"slam\""},
      {"cast at me without skill", with(boss, [](events::Event& e) { e.AtMe = true; }),
       "cast Boss at_me"},
      {"cast without skill", boss, "cast Boss"},
      {"cast without label", ev("cast"), "cast "},
      {"cast labelled by path",
       with(ev("cast"), [](events::Event& e) { e.Path = "Metadata/Monsters/Undead/Skeleton"; }),
       "cast Skeleton"},
      {"died", with(ev("died"), [](events::Event& e) { e.Name = "Rat"; }),
       "died Rat (inferred=false)"},
      {"died inferred", with(ev("died"), [](events::Event& e) { e.Name = "Rat", e.Inferred = true; }),
       "died Rat (inferred=true)"},
      {"died without label", ev("died"), "died  (inferred=false)"},
      {"zone", with(ev("zone"), [](events::Event& e) { e.Zone = 0xB2EB; }), "zone 0xB2EB"},
      {"zone 0", ev("zone"), "zone 0x0"},
      {"zone, 64 bits",
       with(ev("zone"), [](events::Event& e) { e.Zone = 0xFEDCBA9876543210; }),
       "zone 0xFEDCBA9876543210"},
      {"damage", with(ev("damage"), [](events::Event& e) { e.Amount = 30; }), "damage 30"},
      {"damage, largest",
       with(ev("damage"), [](events::Event& e) { e.Amount = std::numeric_limits<std::int32_t>::max(); }),
       "damage 2147483647"},
      {"appeared", with(ev("appeared"), [](events::Event& e) { e.Path = "A/B/Wolf"; }),
       "appeared Wolf"},
      {"appeared without label", ev("appeared"), "appeared"},
      {"player died", ev("player_died"), "player_died"},
      {"player died with label", with(ev("player_died"), [](events::Event& e) { e.Name = "Me"; }),
       "player_died Me"},
  };
  for (const Case& c : cases) EXPECT_EQ(describeEvents({c.ev}), c.want) << c.name;

  events::Event hit = ev("damage");
  hit.Amount = 5;
  EXPECT_EQ(describeEvents({hit, ev("player_died"), ev("zone")}), "damage 5, player_died, zone 0x0");
  EXPECT_EQ(describeEvents({}), "");
}

}  // namespace
}  // namespace larkbench
