#include "game/packs.h"

#include <cmath>
#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

namespace skylark::game {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr float fmax = std::numeric_limits<float>::max();

// A hostile, living, awake monster with known life at (x, y), its distance from the origin.
Entity monster(std::uint64_t addr, float x, float y) {
  Entity e;
  e.Addr = addr;
  e.X = x;
  e.Y = y;
  e.Dist = std::hypot(x, y);
  e.IsMonster = e.Alive = e.Hostile = e.LifeOK = true;
  e.Rarity = "normal";
  e.HP = 100;
  e.HPMax = 150;
  return e;
}

// The packs as lists of member addresses, in pack order.
std::vector<std::vector<std::uint64_t>> groups(const std::vector<Pack>& packs) {
  std::vector<std::vector<std::uint64_t>> out;
  for (const Pack& p : packs) out.push_back(p.Members);
  return out;
}

using G = std::vector<std::vector<std::uint64_t>>;

TEST(Packs, LinkingByRadius) {
  const std::vector<Entity> line = {monster(1, 1000, 0), monster(2, 1100, 0), monster(3, 1200, 0)};
  // The middle member is 100 from each end, the ends 200 from each other: only a chain joins them.
  struct {
    double radius;
    G want;
  } cases[] = {
      {100, {{1, 2, 3}}},
      {99.9, {{1}, {2}, {3}}},
      {200, {{1, 2, 3}}},
      {1e6, {{1, 2, 3}}},
      {1e300, {{1, 2, 3}}},  // its square is infinite
      {0, {{1}, {2}, {3}}},
      {-5, {{1}, {2}, {3}}},
      {1e-300, {{1}, {2}, {3}}},  // every cell index saturates
      {std::numeric_limits<double>::denorm_min(), {{1}, {2}, {3}}},
      {nan, {{1}, {2}, {3}}},
      {inf, {{1}, {2}, {3}}},
      {-inf, {{1}, {2}, {3}}},
  };
  for (const auto& c : cases) EXPECT_EQ(groups(Packs(line, c.radius)), c.want) << c.radius;
}

TEST(Packs, LinksAcrossCellsAndInEveryDirection) {
  // Members on both sides of cell borders, including the ones at 0 and below it.
  const std::vector<Entity> rows = {
      monster(1, -0.5f, -0.5f), monster(2, 0.5f, 0.5f),    // across the origin's corners
      monster(3, 99, 1000), monster(4, 101, 1000),         // across a column border
      monster(5, 5000, -101), monster(6, 5000, -99),       // across a row border
      monster(7, -3000, 3000), monster(8, -2900, 2900),    // diagonal, 141 apart: not linked
  };
  EXPECT_EQ(groups(Packs(rows, 100)), (G{{1, 2}, {3, 4}, {8}, {7}, {5, 6}}));
}

TEST(Packs, SaturatedCellsStillLink) {
  // Positions far beyond the cell range of a tiny radius all share the end cells.
  std::vector<Entity> rows = {
      monster(1, 1e30f, 1e30f), monster(2, 1e30f, 1e30f), monster(3, -1e30f, -1e30f),
      monster(4, -1e30f, -1e30f), monster(5, 1e30f, -1e30f), monster(6, fmax, fmax),
      monster(7, -fmax, fmax),
  };
  for (Entity& e : rows) e.Dist = 1;  // a corner's distance is beyond a float
  const G want = {{1, 2}, {3, 4}, {5}, {6}, {7}};
  auto sorted = [](G g) {
    std::sort(g.begin(), g.end());
    return g;
  };
  EXPECT_EQ(sorted(groups(Packs(rows, 1e-20))), want);
  EXPECT_EQ(sorted(groups(Packs(rows, 1e-300))), want);
  // A radius so large every pair is within it.
  EXPECT_EQ(groups(Packs(rows, 1e300)).size(), 1u);
}

// The groups of single linkage found by comparing every pair, each group ascending, the groups
// ordered by their first member.
G bruteForce(const std::vector<Entity>& rows, double radius) {
  std::vector<std::size_t> group(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) group[i] = i;
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      for (std::size_t j = 0; j < rows.size(); ++j) {
        const double dx = rows[i].X - rows[j].X, dy = rows[i].Y - rows[j].Y;
        if (dx * dx + dy * dy <= radius * radius && group[j] > group[i]) {
          group[j] = group[i];
          changed = true;
        }
      }
    }
  }
  G out(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) out[group[i]].push_back(rows[i].Addr);
  std::erase_if(out, [](const auto& g) { return g.empty(); });
  for (auto& g : out) std::sort(g.begin(), g.end());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Packs, MatchesComparingEveryPair) {
  // A crowd filed in a dense grid, and the same crowd with one far outlier, which makes the
  // cells too sparse for a grid.
  std::vector<Entity> rows;
  std::uint64_t seed = 7;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<float>((seed >> 33) % 6000) - 3000;
  };
  for (std::uint64_t i = 0; i < 400; ++i) rows.push_back(monster(1000 - i, next(), next()));
  std::vector<Entity> withOutlier = rows;
  withOutlier.push_back(monster(5000, 1e9f, -1e9f));
  for (double radius : {50.0, 150.0, 300.0, 301.5}) {
    for (const auto* scene : {&rows, &withOutlier}) {
      G got = groups(Packs(*scene, radius));
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, bruteForce(*scene, radius)) << radius << " " << scene->size();
    }
  }
}

TEST(Packs, Members) {
  auto with = [](void (*change)(Entity&)) {
    Entity e = monster(9, 50, 50);
    change(e);
    return e;
  };
  struct {
    const char* what;
    Entity e;
    bool member;
  } cases[] = {
      {"plain", monster(9, 50, 50), true},
      {"asleep", with([](Entity& e) { e.Asleep = true; }), false},
      {"dead", with([](Entity& e) { e.Alive = false; }), false},
      {"not hostile", with([](Entity& e) { e.Hostile = false; }), false},
      {"not a monster", with([](Entity& e) { e.IsMonster = false; }), false},
      {"no position", with([](Entity& e) { e.X = e.Y = 0, e.Dist = fmax; }), false},
      {"infinite dist at 0, 0", with([](Entity& e) { e.X = e.Y = 0, e.Dist = INFINITY; }), false},
      {"at 0, 0 nearer", with([](Entity& e) { e.X = e.Y = 0, e.Dist = 3e38f; }), true},
      {"far but placed", with([](Entity& e) { e.Dist = fmax; }), true},
      {"X NaN", with([](Entity& e) { e.X = NAN; }), false},
      {"Y infinite", with([](Entity& e) { e.Y = -INFINITY; }), false},
      {"Dist NaN", with([](Entity& e) { e.Dist = NAN; }), false},
      {"life unknown", with([](Entity& e) { e.LifeOK = false; }), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(packMember(c.e), c.member) << c.what;
    EXPECT_EQ(Packs({c.e}, 300).size(), c.member ? 1u : 0u) << c.what;
  }
  EXPECT_TRUE(Packs({}, 300).empty());
}

TEST(Packs, SumsRarityAndFinish) {
  std::vector<Entity> rows = {monster(30, 10, 0), monster(10, 20, 10), monster(20, 30, 20),
                              monster(40, 40, 30)};
  rows[1].Rarity = "rare";
  rows[1].ES = 5;
  rows[1].ESMax = 7;
  rows[2].Rarity = "rare";
  rows[2].IsNamed = true;
  rows[2].UsingAbility = true;
  rows[2].Name = "second rare";
  rows[3].LifeOK = false;  // counts, adds no life
  rows[3].HP = 1000000;
  rows[3].Rarity = "Unique";  // ranks 0: case-sensitive
  const std::vector<Pack> packs = Packs(rows, 50);
  ASSERT_EQ(packs.size(), 1u);
  const Pack& p = packs[0];
  EXPECT_EQ(p.Count, 4);
  EXPECT_FLOAT_EQ(p.CX, 25);
  EXPECT_FLOAT_EQ(p.CY, 15);
  EXPECT_EQ(p.MinX, 10);
  EXPECT_EQ(p.MaxX, 40);
  EXPECT_EQ(p.MinY, 0);
  EXPECT_EQ(p.MaxY, 30);
  EXPECT_EQ(p.MaxRarity, "rare");
  EXPECT_TRUE(p.Named);
  EXPECT_EQ(p.HP, 300);
  EXPECT_EQ(p.HPMax, 450);
  EXPECT_EQ(p.ES, 5);
  EXPECT_EQ(p.ESMax, 7);
  EXPECT_EQ(p.Casting, 1);
  EXPECT_FLOAT_EQ(p.NearestDist, 10);
  EXPECT_EQ(p.Members, (std::vector<std::uint64_t>{10, 20, 30, 40}));
}

TEST(Packs, RarestMember) {
  struct {
    std::vector<std::string> rarities;  // in row order
    std::string want;
  } cases[] = {
      {{"normal", "rare", "rare"}, "rare"},
      {{""}, ""},
      {{"", "bogus"}, ""},  // the opener sets it even with rank 0; an equal rank does not replace
      {{"bogus", ""}, "bogus"},
      {{"magic", "unique", "rare"}, "unique"},
      {{"Rare", "normal"}, "normal"},
  };
  for (const auto& c : cases) {
    std::vector<Entity> rows;
    for (std::size_t i = 0; i < c.rarities.size(); ++i) {
      rows.push_back(monster(i + 1, 100 + static_cast<float>(i), 100));
      rows.back().Rarity = c.rarities[i];
    }
    const std::vector<Pack> packs = Packs(rows, 10);
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_EQ(packs[0].MaxRarity, c.want) << ::testing::PrintToString(c.rarities);
  }
}

TEST(Packs, Order) {
  auto at = [](std::uint64_t addr, float x, float y, float dist) {
    Entity e = monster(addr, x, y);
    e.Dist = dist;
    return e;
  };
  struct {
    const char* what;
    std::vector<Entity> rows;
    std::vector<std::uint64_t> want;  // the first member of each pack, in pack order
  } cases[] = {
      {"nearest first", {at(1, 0, 0, 30), at(2, 100, 0, 10), at(3, 200, 0, 20)}, {2, 3, 1}},
      {"equal distance: by x", {at(1, 300, 0, 10), at(2, 100, 50, 10), at(3, 200, 0, 10)},
       {2, 3, 1}},
      {"equal distance and x: by y", {at(1, 100, 90, 10), at(2, 100, -90, 10), at(3, 100, 0, 10)},
       {2, 3, 1}},
      {"all equal: opening order", {at(5, 100, 0, 10), at(4, 100, 0, 10), at(6, 100, 0, 10)},
       {5, 4, 6}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint64_t> got;
    for (const Pack& p : Packs(c.rows, 0)) got.push_back(p.Members[0]);
    EXPECT_EQ(got, c.want) << c.what;
  }
}

}  // namespace
}  // namespace skylark::game
