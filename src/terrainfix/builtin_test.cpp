#include <gtest/gtest.h>

#include "game/records.h"
#include "terrainfix/terrainfix.h"

namespace skylark::terrainfix {
namespace {

TEST(Names, AreSorted) { EXPECT_EQ(Names(), (std::vector<std::string>{"large", "town"})); }

TEST(Embedded, ServesTheBuiltInGrids) {
  struct {
    const char* name;
    const char* zone;
    std::int64_t w, h;
    std::size_t walkable;
  } cases[] = {
      {"town", "C_G1_town", 760, 690, 20562},
      {"large", "G1_6", 1726, 1725, 269164},
  };
  for (const auto& c : cases) {
    Loaded l = Embedded(c.name);
    ASSERT_FALSE(l.err) << l.err->msg;
    EXPECT_EQ(l.name, c.zone);
    EXPECT_EQ(l.grid->Width, c.w);
    EXPECT_EQ(l.grid->Height, c.h);
    EXPECT_EQ(game::WalkableCells(l.grid.get()), c.walkable);
  }
}

TEST(Embedded, RefusesAnUnknownName) {
  Loaded l = Embedded("Town");
  ASSERT_TRUE(l.err);
  EXPECT_EQ(l.err->msg, R"(no fixture named "Town"; have [large town])");
}

TEST(LoadTerrainFixture, ChoosesBuiltInThenPath) {
  Loaded l = loadTerrainFixture("town");
  ASSERT_FALSE(l.err) << l.err->msg;
  EXPECT_EQ(l.name, "C_G1_town");

  struct {
    const char* text;
    const char* want;
  } refused[] = {
      // Built-in names match exactly; a text with no "/" and no "." is not a path.
      {"Town", R"("Town" is neither a built-in fixture ([large town]) nor a path)"},
      {"", R"("" is neither a built-in fixture ([large town]) nor a path)"},
      {"large ", R"("large " is neither a built-in fixture ([large town]) nor a path)"},
      // A "." or a "/" makes it a path, even when it would name a fixture.
      {"./missing.terrain.gz", "open ./missing.terrain.gz: No such file or directory"},
      {"town.gz", "open town.gz: No such file or directory"},
      {"no/such", "open no/such: No such file or directory"},
      {"/", "/ is a directory, not a regular file"},
  };
  for (const auto& c : refused) {
    l = loadTerrainFixture(c.text);
    ASSERT_TRUE(l.err) << c.text;
    EXPECT_EQ(l.err->msg, c.want);
    EXPECT_EQ(l.grid, nullptr);
  }
}

}  // namespace
}  // namespace skylark::terrainfix
