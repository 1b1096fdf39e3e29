/*
 * Tests the --png helpers that need no renderer: the flag checks and the tick chosen, the scene's
 * projections compared with stubViews, and the renderer's places for several executable folders.
 */
#include "runner/png.h"

#include <gtest/gtest.h>

#include <tuple>

#include "runner/views.h"

namespace larkbench {
namespace {

TEST(Png, FlagsThatDoNotFitTheRun) {
  struct Case {
    std::string png;
    int ticks, pngTick;
    std::optional<std::string> want;
  };
  // --ticks 0 and -5 fail before the range check. --png-tick -1 and 4 fall outside 1 to 3, and
  // --png-tick 2 without --png is refused.
  const std::vector<Case> cases = {
      {"", 3, 0, std::nullopt},
      {"a.png", 3, 0, std::nullopt},
      {"a.png", 3, 3, std::nullopt},
      {"a.png", 1, 1, std::nullopt},
      {"", 3, 2, "--png-tick needs --png FILE, the picture to write\n"},
      {"a.png", 3, 4, "--png-tick 4 is not a tick of this run (1 to 3, or 0 for the last)\n"},
      {"a.png", 3, -1, "--png-tick -1 is not a tick of this run (1 to 3, or 0 for the last)\n"},
      {"a.png", 0, 0, "--png: --ticks 0 runs no tick, so there is no tick to draw\n"},
      {"a.png", -5, 1, "--png: --ticks -5 runs no tick, so there is no tick to draw\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.png + " " + std::to_string(c.ticks) + " " + std::to_string(c.pngTick));
    Flags f;
    f.png = c.png;
    f.ticks = c.ticks;
    f.pngTick = c.pngTick;
    EXPECT_EQ(pngFlagsError(f), c.want);
  }
  // A fresh Flags has pngTick 0 here, so the last tick, 7, is chosen.
  Flags f;
  f.ticks = 7;
  EXPECT_EQ(pngTick(f), 7);
  f.pngTick = 2;
  EXPECT_EQ(pngTick(f), 2);
}

// The picture's views are the host's stubs: the same points, refused under the same flags.
TEST(Png, TheSceneSeesThroughTheHostsViews) {
  Flags f;
  f.tac = true;
  f.entities = true;
  f.x = 1000;
  f.y = 2000;
  render::Scene s = pngScene(f);
  EXPECT_EQ(s.Width, 2560);
  EXPECT_EQ(s.Height, 1600);
  EXPECT_EQ(s.PlayerX, 1000);
  EXPECT_EQ(s.PlayerY, 2000);
  StubViews v = stubViews(f);
  // For one point near the player and one far from it, all three projections must match the stub
  // in x, y and ok.
  for (auto [x, y] : {std::pair{1100.0, 2000.0}, std::pair{-5e4, 7.5}}) {
    render::Point m = s.Map(x, y), t = s.Tac(x, y), c = s.Camera(x, y, 50);
    plugin::Projected vm = v.Project(x, y), vt = v.TacProject(x, y), vc = v.Camera(x, y, 50);
    EXPECT_EQ(std::tuple(m.x, m.y, m.ok), std::tuple(vm.x, vm.y, vm.ok));
    EXPECT_EQ(std::tuple(t.x, t.y, t.ok), std::tuple(vt.x, vt.y, vt.ok));
    EXPECT_EQ(std::tuple(c.x, c.y, c.ok), std::tuple(vc.x, vc.y, vc.ok));
  }
  render::Point m = s.Map(1100, 2000);
  // Pins one map point, so a change to the stub's projection also shows up in this test.
  EXPECT_EQ(std::tuple(m.x, m.y, m.ok), std::tuple(1290.0, 720.0, true));
  // With notOk set, every projection of the scene is refused.
  f.notOk = true;
  render::Scene refused = pngScene(f);
  EXPECT_FALSE(refused.Map(1100, 2000).ok);
  EXPECT_FALSE(refused.Tac(1100, 2000).ok);
  EXPECT_FALSE(refused.Camera(1100, 2000, 0).ok);
}

// The renderer is looked for beside the executable, then in ../lib/larkbench/, by name alone.
TEST(Png, TheRendererIsLookedForBesideThenInLib) {
  struct Case {
    std::string folder;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"/usr/bin", {"/usr/bin/larkbench-render.so", "/usr/lib/larkbench/larkbench-render.so"}},
      {"/home/a/larkbench/build",
       {"/home/a/larkbench/build/larkbench-render.so",
        "/home/a/larkbench/lib/larkbench/larkbench-render.so"}},
      {"/opt", {"/opt/larkbench-render.so", "/lib/larkbench/larkbench-render.so"}},
      {"/", {"/larkbench-render.so", "/lib/larkbench/larkbench-render.so"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(rendererPlaces(c.folder), c.want);
  }
}

}  // namespace
}  // namespace larkbench
