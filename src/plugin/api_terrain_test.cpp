#include "plugin/api_terrain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/records.h"
#include "plugin/game_fixture_test.h"

namespace skylark::plugin {
namespace {

using testing::GameFixture;

class TerrainApi : public GameFixture {
 protected:
  // Starts x.lua with a Terrain callback serving grid with ok, counting its calls.
  void serve(const game::Terrain* grid, bool ok = true) {
    Options o = gameOptions();
    o.Terrain = [this, grid, ok] {
      ++calls;
      return std::pair(grid, ok);
    };
    startWith(o);
  }
  int calls = 0;
};

// A 4 x 3 grid whose last row is cut short: row 2 holds only columns 0 and 1.
game::Terrain cutGrid() {
  game::Terrain g;
  g.Width = 4;
  g.Height = 3;
  g.Data = {0, 1, 5, 6,  //
            2, 3, 4, 7,  //
            255, 1};
  return g;
}

TEST_F(TerrainApi, CellsAtTheEdgesAndBeyond) {
  game::Terrain g = cutGrid();
  serve(&g);
  EXPECT_EQ(lua("return terrain.available(), terrain.size()"), "true 4 3 true");
  struct {
    const char* xy;
    const char* want;  // at, walkable
  } cases[] = {
      {"0, 0", "0 false"},       // void
      {"1, 0", "1 true"},
      {"2, 0", "5 true"},        // the highest grade
      {"3, 0", "6 false"},       // above 5: not walkable although not void
      {"3, 1", "7 false"},
      {"0, 2", "255 false"},
      {"1, 2", "1 true"},
      {"2, 2", "0 false"},       // inside the grid, past the data
      {"3, 2", "0 false"},
      {"4, 0", "0 false"},       // x = Width
      {"0, 3", "0 false"},       // y = Height
      {"-1, 0", "0 false"},
      {"0, -1", "0 false"},
      {"-0.5, 0", "0 false"},    // truncated toward zero: column 0
      {"1.9, 0.99", "1 true"},   // column 1
      {"3.999, 1.5", "7 false"},
      {"-0.99, 1", "2 true"},
      {"0/0, 1", "0 false"},
      {"1, 0/0", "0 false"},
      {"1/0, 0", "0 false"},
      {"-1/0, 0", "0 false"},
      {"1e300, 0", "0 false"},
      {"-1e300, 1", "0 false"},
      {"2^63, 0", "0 false"},
      {"0, 2^64", "0 false"},
      {"-2^63, 1", "0 false"},
      {"'1', '0'", "1 true"},    // texts that read as numbers
      {"1, 0, 'extra'", "1 true"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lua(std::string("return terrain.at(") + c.xy + "), terrain.walkable(" + c.xy + ")"),
              c.want)
        << c.xy;
  }
  EXPECT_EQ(lua("terrain.at()"),
            "error: test:1: bad argument #1 to 'at' (number expected, got no value)");
  EXPECT_EQ(lua("terrain.at(1)"),
            "error: test:1: bad argument #2 to 'at' (number expected, got no value)");
  EXPECT_EQ(lua("terrain.walkable('x', 1)"),
            "error: test:1: bad argument #1 to 'walkable' (number expected, got string)");
}

// Rows so long that y × Width leaves the 64-bit range: still only the data is read.
TEST_F(TerrainApi, HugeDimensionsNeverReadPastTheData) {
  game::Terrain g;
  g.Width = std::int64_t(1) << 62;
  g.Height = 8;
  g.Data = {3, 4};
  serve(&g);
  EXPECT_EQ(lua("return terrain.size()"), "4.6116860184274e+18 8 true");
  EXPECT_EQ(lua("return terrain.at(1, 0), terrain.at(0, 4), terrain.at(2^61, 7), "
                "terrain.walkable(0, 7)"),
            "4 0 0 false");
}

TEST_F(TerrainApi, NoUsableGrid) {
  game::Terrain empty;  // no data
  game::Terrain flat = cutGrid();
  flat.Height = 0;
  game::Terrain good = cutGrid();
  struct {
    const game::Terrain* grid;
    bool ok;
  } cases[] = {{nullptr, true}, {&empty, true}, {&flat, true}, {&good, false}};
  for (const auto& c : cases) {
    host.reset();
    serve(c.grid, c.ok);
    EXPECT_EQ(lua("return terrain.available(), terrain.size()"), "false 0 0 false");
    // Without a grid the arguments are not read at all.
    EXPECT_EQ(lua("return terrain.at(), terrain.walkable(), terrain.at({}, 'x'), "
                  "terrain.walkable(0/0)"),
              "0 false 0 false");
  }
}

TEST_F(TerrainApi, NoCallback) {
  startGame();
  EXPECT_EQ(lua("return terrain.available(), terrain.size()"), "false 0 0 false");
  EXPECT_EQ(lua("return terrain.at(), terrain.walkable(1, 1)"), "0 false");
}

// The callback is asked on every call, so a grid that changes is seen at once.
TEST_F(TerrainApi, AskedOnEveryCall) {
  game::Terrain a = cutGrid(), b = cutGrid();
  b.Data[1] = 6;
  const game::Terrain* current = &a;
  Options o = gameOptions();
  o.Terrain = [&] {
    ++calls;
    return std::pair(current, true);
  };
  startWith(o);
  calls = 0;
  EXPECT_EQ(lua("return terrain.walkable(1, 0)"), "true");
  current = &b;
  EXPECT_EQ(lua("return terrain.walkable(1, 0), terrain.at(1, 0)"), "false 6");
  EXPECT_EQ(lua("terrain.available() terrain.size()"), "");
  EXPECT_EQ(calls, 5);
}

}  // namespace
}  // namespace skylark::plugin
