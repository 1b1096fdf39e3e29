#include "poikind/poikind.h"

#include <cmath>
#include <limits>
#include <set>

#include <gtest/gtest.h>

namespace skylark::poikind {
namespace {

TEST(Key, EveryKindAndOthers) {
  struct {
    Kind kind;
    std::string_view want;
  } cases[] = {
      {Kind::None, ""},           {Kind::Travel, "travel"}, {Kind::Chest, "chests"},
      {Kind::Encounter, "encounters"}, {Kind::Quest, "quest"}, {Kind::Utility, "utility"},
      {static_cast<Kind>(6), ""}, {static_cast<Kind>(-1), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Key(c.kind), c.want) << static_cast<int>(c.kind);
}

TEST(Groups, OrderKeysAndLabels) {
  const auto& g = Groups();
  ASSERT_EQ(g.size(), 5u);
  const struct {
    Kind kind;
    const char* key;
    const char* label;
    std::size_t items;
  } want[] = {
      {Kind::Travel, "travel", "travel", 5},
      {Kind::Chest, "chests", "chests", 3},
      {Kind::Encounter, "encounters", "encounters", 8},
      {Kind::Quest, "quest", "quest objects", 3},
      {Kind::Utility, "utility", "utility", 4},
  };
  for (std::size_t i = 0; i < g.size(); ++i) {
    EXPECT_EQ(g[i].Kind, want[i].kind);
    EXPECT_EQ(g[i].Key, want[i].key);
    EXPECT_EQ(g[i].Key, Key(g[i].Kind));
    EXPECT_EQ(g[i].Label, want[i].label);
    EXPECT_EQ(g[i].Items.size(), want[i].items) << g[i].Key;
  }
  EXPECT_EQ(g[0].Items[4].Class, "MapTravel");
  EXPECT_EQ(g[0].Items[4].Label, "map layout: ways onward (approximate)");
  EXPECT_EQ(g[2].Items[6].Label, "Vaal beacons");
  EXPECT_EQ(g[3].Items[0].Label, "quest objects, levers, gates, doors");
  EXPECT_EQ(g[4].Items[3].Label, "map layout: utility (approximate)");
}

TEST(Classes, EveryItemOnceWithItsGroupsKind) {
  std::set<std::string> seen;
  std::size_t n = 0;
  for (const Group& g : Groups()) {
    for (const Item& it : g.Items) {
      EXPECT_TRUE(seen.insert(it.Class).second) << it.Class << " is listed twice";
      EXPECT_EQ(Classes().at(it.Class), g.Kind) << it.Class;
      ++n;
    }
  }
  EXPECT_EQ(Classes().size(), n);
  EXPECT_EQ(Classes().count("waypoint"), 0u);  // exact, case-sensitive
}

TEST(Of, MonstersAndMonsterPathsAreNeverLandmarks) {
  auto row = [](const char* cls, const char* path, bool monster) {
    game::Entity e;
    e.Class = cls;
    e.Path = path;
    e.IsMonster = monster;
    return e;
  };
  struct {
    game::Entity e;
    Kind want;
  } cases[] = {
      {row("Waypoint", "Metadata/MiscellaneousObjects/Waypoint", false), Kind::Travel},
      {row("Waypoint", "Metadata/MiscellaneousObjects/Waypoint", true), Kind::None},
      {row("Waypoint", "Metadata/Monsters/Waypoint", false), Kind::None},
      {row("Expedition", "Metadata/Monsters/LeagueExpeditionNew/ExpeditionBeast", false),
       Kind::None},
      {row("Expedition", "Metadata/Terrain/Expedition", false), Kind::Encounter},
      {row("Strongbox", "Metadata/Chests/StrongBoxes/Arcanist", false), Kind::Chest},
      {row("QuestObject", "Metadata/Terrain/Act1/Objects/Lever", false), Kind::Quest},
      {row("Stash", "Metadata/MiscellaneousObjects/Stash", false), Kind::Utility},
      {row("MapArena", "MapLayout/fixture_arena", false), Kind::Encounter},
      {row("stash", "Metadata/MiscellaneousObjects/Stash", false), Kind::None},
      {row("", "Metadata/Chests/Chest", false), Kind::None},
      // Only the exact prefix counts: "Metadata/Monsters" without its slash is another path.
      {row("Chest", "Metadata/MonstersChest", false), Kind::Chest},
  };
  for (const auto& c : cases) EXPECT_EQ(Of(c.e), c.want) << c.e.Class << " " << c.e.Path;
}

TEST(PathLength, PointsAndTrailingNumbers) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct {
    std::vector<double> pts;
    double want;
  } cases[] = {
      {{}, 0},
      {{7}, 0},
      {{1, 2}, 0},
      {{0, 0, 3}, 0},
      {{0, 0, 3, 4}, 5},
      {{0, 0, 3, 4, 3, 4}, 5},
      {{0, 0, 3, 4, 3, 4, 100}, 5},
      {{0, 0, 3, 4, 0, 0}, 10},
      // The squares would overflow; a hypotenuse does not.
      {{0, 0, 3e200, 4e200}, 5e200},
      {{0, 0, 3e-200, 4e-200}, 5e-200},
      {{0, 0, inf, 0}, inf},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(PathLength(c.pts), c.want) << c.pts.size() << " numbers";
  }
}

TEST(LastPoint, LastCompletePoint) {
  struct {
    std::vector<double> pts;
    std::pair<double, double> want;
  } cases[] = {
      {{}, {0, 0}},
      {{7}, {0, 0}},
      {{1, 2}, {1, 2}},
      {{1, 2, 3}, {1, 2}},
      {{1, 2, 3, 4}, {3, 4}},
      {{1, 2, 3, 4, 5}, {3, 4}},
  };
  for (const auto& c : cases) EXPECT_EQ(LastPoint(c.pts), c.want) << c.pts.size() << " numbers";
}

}  // namespace
}  // namespace skylark::poikind
