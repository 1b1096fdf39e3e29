#include "plugin/api_draw.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/host.h"
#include "plugin/host_fixture_test.h"

namespace skylark::plugin {
namespace {

using ::testing::ElementsAre;
using testing::HostFixture;

class DrawApi : public HostFixture {
 protected:
  // Loads one plugin whose on_tick runs body, enables it and runs one pass.
  PluginPtr tick(const std::string& body, Options o = {}) {
    write("x.lua", "function on_tick()\n" + body + "\nend");
    load(std::move(o));
    enableAll();
    host->Step();
    return plugin("x.lua");
  }
  // The HUD texts the plugin published, which these tests use to report values.
  std::vector<std::string> printed(const PluginPtr& p) {
    std::vector<std::string> out;
    for (const draw::DrawOp& op : p->Ops()) out.push_back(op.Text);
    return out;
  }
};

TEST_F(DrawApi, QueriesWithoutCallbacksAnswerZerosAndFalse) {
  PluginPtr p = tick(R"(
    hud.print("%s %s %s", map.world_to_screen(5, 5))
    hud.print("%s %s %s", tac.world_to_screen(5, 5))
    hud.print("%s %s %s", tac.screen_to_world(5, 5))
    hud.print("%s %s", tac.zoom())
    hud.print("%s %s %s", camera.world_to_screen(5, 5, 5))
    local w, h = screen.size()
    hud.print("%s %s %s %s", w, h, screen.center())
    hud.print("%s %s %s", map.visible(), tac.visible(), camera.available()))");
  EXPECT_THAT(printed(p), ElementsAre("0 0 false", "0 0 false", "0 0 false", "0 false",
                                      "0 0 false", "0 0 0 0", "false false false"));
}

TEST_F(DrawApi, CameraProjectsWithoutCameraOKButIsNotAvailable) {
  Options o;
  double seenZ = -1;
  o.Camera = [&](double x, double y, double z) {
    seenZ = z;
    return Projected{x + 1, y + 2, true};
  };
  PluginPtr p = tick(R"(hud.print("%s %s %s %s", camera.available(), camera.world_to_screen(1, 2)))", o);
  EXPECT_THAT(printed(p), ElementsAre("false 2 4 true"));
  EXPECT_EQ(seenZ, 0);
}

TEST_F(DrawApi, HudSettingsLastOnlyUntilTheEndOfTheTick) {
  write("x.lua", R"(
    local first = true
    function on_tick()
      if first then hud.at("centre") hud.color("red") hud.pad(-5) first = false end
      hud.print("a", 1)
    end)");
  load();
  enableAll();
  host->Step();
  std::vector<draw::DrawOp> one = plugin("x.lua")->Ops();
  host->Step();
  std::vector<draw::DrawOp> two = plugin("x.lua")->Ops();
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(one[0].Corner, "centre");
  EXPECT_EQ(one[0].Colour, 0xFF3B30FFu);
  EXPECT_EQ(one[0].Pad, 0);
  EXPECT_EQ(one[0].Text, "a");  // "a" is the format; 1 is unused
  EXPECT_EQ(two[0].Corner, "top-left");
  EXPECT_EQ(two[0].Colour, 0xFFFFFFFFu);
  EXPECT_EQ(two[0].Pad, -1);
}

TEST_F(DrawApi, HudPrintKeepsItsLineWhenTheFormatterDraws) {
  PluginPtr p = tick(R"(
    local real = string.format
    string.format = function(f, ...) draw.circle(7, 8, 9) return real(f, ...) end
    hud.print("v=%d", 5))");
  std::vector<draw::DrawOp> ops = p->Ops();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].Kind, draw::Kind::Circle);
  EXPECT_EQ(ops[1].Kind, draw::Kind::HUDLine);
  EXPECT_EQ(ops[1].Text, "v=5");
}

// A plugin that draws the same ops every tick: after the first ticks the draw::buffer's slots and the
// published list keep their storage, texts and point lists included. Publishing hands the two
// sets of slots back and forth, so each pass sees the same storage, on one side or the other.
TEST_F(DrawApi, SameDrawingEveryTickKeepsItsStorage) {
  write("x.lua", R"(
    local pts = {}
    for i = 1, 200 do pts[i] = i end
    local label = string.rep("a long label ", 10)
    function on_tick()
      draw.text(1, 2, label)
      draw.poly(pts)
      for i = 1, 50 do draw.circle(i, i, 3) end
    end)");
  load();
  enableAll();
  PluginPtr p = plugin("x.lua");
  for (int i = 0; i < 3; ++i) host->Step();
  auto storage = [&] {
    std::vector<const void*> s{p->buf.back.data(), p->buf.back[0].Text.data(),
                               p->buf.back[1].Pts.data()};
    p->withPublished([&](const std::vector<draw::DrawOp>& front) {
      s.insert(s.end(), {front.data(), front[0].Text.data(), front[1].Pts.data()});
    });
    return s;
  };
  auto sorted = [](std::vector<const void*> s) {
    std::sort(s.begin(), s.end());
    return s;
  };
  const std::vector<const void*> before = sorted(storage());
  for (int i = 0; i < 21; ++i) {
    host->Step();
    EXPECT_EQ(sorted(storage()), before) << "pass " << i;
  }
  EXPECT_EQ(p->Ops().size(), 52u);
}

}  // namespace
}  // namespace skylark::plugin
