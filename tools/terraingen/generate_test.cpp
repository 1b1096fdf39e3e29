#include "terraingen/generate.h"

#include <gtest/gtest.h>

#include "terrainfix/terrainfix.h"

namespace skylark::terraingen {
namespace {

// SplitMix64's published first outputs for seed 0: the fixtures depend on exactly these numbers.
TEST(Random, IsSplitMix64) {
  Random r(0);
  EXPECT_EQ(r.Next(), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(r.Next(), 0x6E789E6AA1B965F4ull);
  EXPECT_EQ(r.Next(), 0x06C45D188009454Full);
}

// The number of walkable cells reachable from the first one through side-by-side neighbours.
std::size_t reachable(const game::Terrain& t) {
  const std::int64_t w = t.Width;
  std::vector<std::uint8_t> seen(t.Data.size(), 0);
  std::vector<std::int64_t> queue;
  for (std::size_t i = 0; i < t.Data.size() && queue.empty(); ++i) {
    if (game::Walkable(t.Data[i])) queue.push_back(static_cast<std::int64_t>(i)), seen[i] = 1;
  }
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const std::int64_t i = queue[q];
    for (std::int64_t n : {i - 1, i + 1, i - w, i + w}) {
      if (n < 0 || n >= static_cast<std::int64_t>(t.Data.size()) || seen[n]) continue;
      if (!game::Walkable(t.Data[n])) continue;
      seen[n] = 1;
      queue.push_back(n);
    }
  }
  return queue.size();
}

// The committed fixture files hold exactly the grids the generator makes, with the names, sizes
// and walkable counts the fixtures are known by; the cells are compared, not the gzip bytes,
// which depend on the zlib version that compressed them.
TEST(Generate, ReproducesTheBuiltInFixtures) {
  ASSERT_EQ(Plans().size(), terrainfix::Names().size());
  for (const Plan& plan : Plans()) {
    SCOPED_TRACE(plan.fixture);
    game::Terrain made = Generate(plan);
    ASSERT_EQ(made.Width, plan.width);
    ASSERT_EQ(made.Height, plan.height);
    ASSERT_EQ(made.Data.size(), std::size_t(plan.width * plan.height));
    EXPECT_EQ(game::WalkableCells(&made), plan.walkable);

    terrainfix::Loaded l = terrainfix::Embedded(plan.fixture);
    ASSERT_FALSE(l.err) << l.err->msg;
    EXPECT_EQ(l.name, plan.zone);
    EXPECT_EQ(l.grid->Width, plan.width);
    EXPECT_EQ(l.grid->Height, plan.height);
    EXPECT_EQ(l.grid->Addr, 0u);
    EXPECT_TRUE(l.grid->Data == made.Data)
        << "src/terrainfix/fixtures/" << plan.file << " differs from what gen_terrain makes";
  }
}

TEST(Generate, ZonesAreOneConnectedPieceInsideVoid) {
  for (const Plan& plan : Plans()) {
    SCOPED_TRACE(plan.fixture);
    game::Terrain t = Generate(plan);
    ASSERT_FALSE(t.Data.empty());
    std::size_t grades[6] = {};
    for (std::int64_t y = 0; y < t.Height; ++y) {
      for (std::int64_t x = 0; x < t.Width; ++x) {
        const std::uint8_t c = game::At(t, x, y);
        ASSERT_LE(c, game::CellMaxGrade) << x << "," << y;
        ++grades[c];
        if (x < 3 || y < 3 || x >= t.Width - 3 || y >= t.Height - 3) {
          ASSERT_EQ(c, game::CellVoid) << "border cell " << x << "," << y;
        }
      }
    }
    for (int g = 1; g <= 5; ++g) EXPECT_GT(grades[g], 0u) << "grade " << g;
    EXPECT_EQ(reachable(t), plan.walkable);
  }
}

}  // namespace
}  // namespace skylark::terraingen
