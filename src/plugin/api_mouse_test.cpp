#include "plugin/api_mouse.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/input_fixture_test.h"

namespace skylark::plugin {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::InputFixture;

class MouseApi : public InputFixture {};

TEST_F(MouseApi, ChecksRunInTheirOrder) {
  write("x.lua", "plugin = {name = 'Aim', mouse = true}");
  write("n.lua", "");  // no mouse capability
  struct tc {
    const char* code;
    const char* file;
    bool sink, master, perm, focus;
    const char* reason;
  } cases[] = {
      // No sink comes first, even for a plugin that does not declare the mouse.
      {"nodevice", "n.lua", false, false, false, false,
       "this build has no virtual pointer, so the mouse cannot be moved"},
      // The capability comes before both permission layers.
      {"undeclared", "n.lua", true, false, false, false,
       "this plugin does not declare plugin.mouse = true; declare it and reload"},
      {"undeclared", "n.lua", true, true, true, true,
       "this plugin does not declare plugin.mouse = true; declare it and reload"},
      {"master", "x.lua", true, false, true, false,
       "the master switch \"Plugins may move the mouse\" is off (Plugins tab of the F11 menu, at "
       "the top)"},
      {"perm", "x.lua", true, true, false, false,
       "this plugin's own mouse permission is off — tick \"May move the mouse\" on the Aim tab of "
       "the F11 menu"},
      {"focus", "x.lua", true, true, true, false,
       "Path of Exile 2 does not have focus — the mouse is only moved inside the focused game, "
       "never another window"},
  };
  for (const tc& c : cases) {
    Options o = options();
    if (!c.sink) o.Input = nullptr;
    start(o);
    host->SetAllowMouse(c.master);
    host->SetPluginAllowMouse(*plugin(c.file), c.perm);
    focused = c.focus;
    lines.clear();
    EXPECT_EQ(run(c.file, "return mouse.allowed(), mouse.move(10.9, 20.2)"),
              std::string("false false ") + c.reason)
        << c.code;
    clock.Advance(1s);  // move and click share the limiter of each code
    EXPECT_EQ(run(c.file, "return mouse.click(-1.5, 2, 'RIGHT')"), std::string("false ") + c.reason)
        << c.code;
    EXPECT_THAT(lines, ElementsAre(base::Sprintf("plugins: %s mouse.move(10, 20) REFUSED — %s",
                                                 c.file, c.reason),
                                   base::Sprintf("plugins: %s mouse.click(-1, 2, right) REFUSED — %s",
                                                 c.file, c.reason)))
        << c.code;
    EXPECT_THAT(sink.calls, IsEmpty()) << c.code;
  }
}

TEST_F(MouseApi, MovesAndClicksGoToTheSink) {
  write("x.lua", "plugin = {mouse = true}");
  start();
  grantAll();
  EXPECT_EQ(run("x.lua", "return mouse.allowed(), mouse.move(10.9, 20.2), mouse.click(1, 2), "
                         "mouse.click(3, 4, 'RIGHT'), mouse.click(5, 6, nil)"),
            "true true true true true");
  EXPECT_THAT(sink.calls,
              ElementsAre("move 10,20", "click left 1,2", "click right 3,4", "click left 5,6"));
  EXPECT_THAT(lines, ElementsAre("plugins: x.lua moved the mouse for the first time (it may keep "
                                 "doing so)",
                                 "plugins: x.lua clicked left", "plugins: x.lua clicked right"));
}

TEST_F(MouseApi, AnUnknownButtonIsRefusedSilentlyBeforeAnyPermission) {
  write("x.lua", "");  // no capability, no permission
  start();
  EXPECT_EQ(run("x.lua", "return mouse.click(1, 2, 'Back')"),
            "false \"back\" is not a button skylark can send; use left, right or middle");
  EXPECT_THAT(lines, IsEmpty());
}

TEST_F(MouseApi, BadArgumentsRaise) {
  write("x.lua", "plugin = {mouse = true}");
  start();
  grantAll();
  struct tc {
    const char* call;
    const char* error;
  } cases[] = {
      {"mouse.move(0/0, 0)", "bad argument #1 to 'move' (finite number expected)"},
      {"mouse.move(1, math.huge)", "bad argument #2 to 'move' (finite number expected)"},
      {"mouse.click(-math.huge, 1)", "bad argument #1 to 'click' (finite number expected)"},
      {"mouse.move(1)", "bad argument #2 to 'move' (number expected, got no value)"},
      {"mouse.move('a', 1)", "bad argument #1 to 'move' (number expected, got string)"},
      {"mouse.click(1, 2, true)", "bad argument #3 to 'click' (string expected, got boolean)"},
  };
  for (const tc& c : cases) {
    EXPECT_EQ(run("x.lua", c.call), std::string("error: test:1: ") + c.error) << c.call;
  }
  EXPECT_THAT(sink.calls, IsEmpty());
}

TEST_F(MouseApi, CoordinatesBeyondTheIntRangeAreClamped) {
  write("x.lua", "plugin = {mouse = true}");
  start();
  grantAll();
  EXPECT_EQ(run("x.lua", "return mouse.move(1e300, -1e300), mouse.click(4294967296.5, -0.9)"),
            "true true");
  EXPECT_THAT(sink.calls, ElementsAre("move 2147483647,-2147483648", "click left 2147483647,0"));
}

TEST_F(MouseApi, TheFirstSuccessfulMoveIsAnnouncedOncePerIdEvenAcrossReloads) {
  write("x.lua", "plugin = {mouse = true}");
  start();
  grantAll();
  sink.fail["move"] = "no pointer today";
  EXPECT_EQ(run("x.lua", "return mouse.move(1, 2)"), "false no pointer today");
  sink.fail.clear();
  run("x.lua", "mouse.move(1, 2) mouse.move(3, 4)");
  host->Load();  // a new instance of the same id
  host->SetEnabled(*plugin("x.lua"), true);
  run("x.lua", "mouse.move(5, 6)");
  EXPECT_THAT(lines, ElementsAre("plugins: x.lua mouse.move FAILED — no pointer today",
                                 "plugins: x.lua moved the mouse for the first time (it may keep "
                                 "doing so)",
                                 ::testing::StartsWith("plugins: 1 loaded"),
                                 ::testing::StartsWith("plugins: permissions as loaded"),
                                 ::testing::StartsWith("plugins:   x.lua")));
  EXPECT_THAT(sink.calls, ElementsAre("move 1,2", "move 1,2", "move 3,4", "releaseOwner x",
                                      "releaseOwner x", "move 5,6"));
}

TEST_F(MouseApi, AFailedClickReportsTheSinkError) {
  write("x.lua", "plugin = {mouse = true}");
  start();
  grantAll();
  sink.fail["click"] = "the left button is currently held by __override";
  EXPECT_EQ(run("x.lua", "return mouse.click(1, 2)"),
            "false the left button is currently held by __override");
  EXPECT_THAT(lines, ElementsAre("plugins: x.lua mouse.click(left) FAILED — the left button is "
                                 "currently held by __override"));
}

TEST_F(MouseApi, AllowedFollowsFocusWhileKeysDoNot) {
  write("x.lua", "plugin = {mouse = true}");
  start();
  grantAll();
  focused = false;
  EXPECT_EQ(run("x.lua", "return mouse.allowed(), keys.allowed()"), "false true");
}

}  // namespace
}  // namespace skylark::plugin
