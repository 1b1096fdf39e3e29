#include "game/records.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace skylark::game {
namespace {

TEST(Terrain, ValidAndWalkableCells) {
  auto grid = [](std::int64_t w, std::int64_t h, std::vector<std::uint8_t> data) {
    return Terrain{1, w, h, std::move(data)};
  };
  struct {
    const char* what;
    Terrain t;
    bool valid;
    std::size_t walkable;
  } cases[] = {
      {"2x2", grid(2, 2, {0, 1, 5, 6}), true, 2},
      {"no width", grid(0, 2, {1, 1}), false, 0},
      {"negative height", grid(2, -1, {1, 1}), false, 0},
      {"no data", grid(2, 2, {}), false, 0},
      // The data's length is not compared with the size; every walkable byte counts.
      {"short data", grid(10, 10, {1, 2, 3}), true, 3},
      {"long data", grid(1, 1, {1, 2, 3, 0, 200}), true, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Valid(&c.t), c.valid) << c.what;
    EXPECT_EQ(WalkableCells(&c.t), c.walkable) << c.what;
  }
  EXPECT_FALSE(Valid(nullptr));
  EXPECT_EQ(WalkableCells(nullptr), 0u);
}

TEST(Terrain, At) {
  // Three columns, two rows, but only four cells of data.
  const Terrain t{1, 3, 2, {10, 11, 12, 20}};
  constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
  struct {
    std::int64_t x, y;
    std::uint8_t want;
  } cases[] = {
      {0, 0, 10}, {2, 0, 12}, {0, 1, 20},
      {1, 1, 0},  {2, 1, 0},  // past the data
      {-1, 0, 0}, {0, -1, 0}, {3, 0, 0}, {0, 2, 0}, {big, big, 0}, {-big - 1, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(At(t, c.x, c.y), c.want) << c.x << ", " << c.y;

  // A grid whose row index times its width is beyond any index of the data.
  const Terrain huge{1, big, big, {7}};
  EXPECT_EQ(At(huge, 0, 0), 7);
  EXPECT_EQ(At(huge, 0, big - 1), 0);
  EXPECT_EQ(At(huge, big - 1, big - 1), 0);
}

TEST(Terrain, Walkable) {
  struct {
    std::uint8_t v;
    bool want;
  } cases[] = {{0, false}, {1, true}, {3, true}, {5, true}, {6, false}, {255, false}};
  for (const auto& c : cases) EXPECT_EQ(Walkable(c.v), c.want) << int(c.v);
}

Buff timed(const char* name, float left) { return Buff{name, left, 10, false, 0, 0}; }
Buff permanent(const char* name, std::uint64_t def) { return Buff{name, 0, 0, true, 0, def}; }

TEST(HasBuff, Choice) {
  struct {
    const char* what;
    std::vector<Buff> buffs;
    std::vector<std::string> names;
    bool found;
    float left;
    std::uint64_t def;
  } cases[] = {
      {"permanent wins", {timed("a", 5), permanent("a", 1), timed("a", 9)}, {"a"}, true, 0, 1},
      {"last permanent", {permanent("a", 1), timed("a", 9), permanent("a", 2)}, {"a"}, true, 0, 2},
      {"most time, earliest on a tie",
       {timed("a", 5), Buff{"a", 9, 10, false, 0, 1}, Buff{"a", 9, 10, false, 0, 2}},
       {"a"}, true, 9, 1},
      {"a later shorter one does not replace", {timed("a", 9), timed("a", 5)}, {"a"}, true, 9, 0},
      {"any of the names", {timed("b", 2), timed("c", 7), timed("d", 99)}, {"c", "b"}, true, 7, 0},
      {"case-sensitive", {timed("Frenzy_Charge", 5)}, {"frenzy_charge"}, false, 0, 0},
      {"no names", {timed("a", 5)}, {}, false, 0, 0},
      {"no buffs", {}, {"a"}, false, 0, 0},
  };
  for (const auto& c : cases) {
    auto [b, found] = HasBuff(c.buffs, c.names);
    EXPECT_EQ(found, c.found) << c.what;
    EXPECT_EQ(b.TimeLeft, c.left) << c.what;
    EXPECT_EQ(b.Def, c.def) << c.what;
    if (!found) {
      EXPECT_EQ(b.Name, "") << c.what;
    }
  }
}

TEST(PlayerStats, ResistancesCarryNoCap) {
  PlayerStats s;
  s.FireRes = -7;
  s.ColdRes = 34;
  s.LightRes = 42;
  s.ChaosRes = 0;
  for (bool ok : {true, false}) {
    s.ResOK = ok;
    const Res got[] = {Fire(s), Cold(s), Light(s), Chaos(s)};
    const std::int32_t want[] = {-7, 34, 42, 0};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(got[i].Value, want[i]);
      EXPECT_EQ(got[i].Cap, 0);
      EXPECT_FALSE(got[i].CapOK);
      EXPECT_EQ(got[i].OK, ok);
    }
  }
}

TEST(Entity, HiddenMonster) {
  struct {
    bool monster, asleep, want;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
  for (const auto& c : cases) {
    Entity e;
    e.IsMonster = c.monster;
    e.Asleep = c.asleep;
    EXPECT_EQ(HiddenMonster(e), c.want) << c.monster << c.asleep;
  }
}

TEST(Rarity, RankAndName) {
  struct {
    const char* text;
    int rank;
  } ranks[] = {{"normal", 1}, {"magic", 2}, {"rare", 3}, {"unique", 4}, {"", 0},
               {"Rare", 0},   {"rare ", 0}, {"White", 0}, {"legendary", 0}};
  for (const auto& c : ranks) EXPECT_EQ(rarityRank(c.text), c.rank) << c.text;

  struct {
    const char* word;
    const char* name;
  } names[] = {{"White", "normal"}, {"Magic", "magic"}, {"Rare", "rare"}, {"Unique", "unique"},
               {"white", ""},       {"Normal", ""},     {"", ""},         {"Gem", ""}};
  for (const auto& c : names) EXPECT_EQ(rarityName(c.word), c.name) << c.word;
}

TEST(Flask, Key) {
  struct {
    std::int32_t slot;
    const char* want;
  } cases[] = {{0, "1"},  {4, "5"},  {8, "9"},         {9, ""},
               {-1, ""},  {10, ""},  {INT32_MIN, ""},  {INT32_MAX, ""}};
  for (const auto& c : cases) EXPECT_EQ(flaskKey(c.slot), c.want) << c.slot;
}

TEST(Flask, UsesRoundDown) {
  constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
  struct {
    std::int64_t charges, perUse, want;
  } cases[] = {
      {65, 10, 6},  {60, 10, 6},   {9, 10, 0},    {0, 10, 0},   {65, 8, 8},
      {-1, 10, -1}, {-10, 10, -1}, {-11, 10, -2}, {-65, 8, -9},  // down, not toward zero
      {65, 0, 0},   {65, -1, 0},   {-65, 0, 0},   {65, lo, 0},
      {hi, 1, hi},  {lo, 1, lo},   {lo, hi, -2},  {hi, hi, 1},
  };
  for (const auto& c : cases) {
    Flask f;
    f.Charges = c.charges;
    f.PerUse = c.perUse;
    EXPECT_EQ(flaskUses(f), c.want) << c.charges << " / " << c.perUse;
  }
}

}  // namespace
}  // namespace skylark::game
