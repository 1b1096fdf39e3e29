#include "plugin/override.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "plugin/api_override.h"
#include "plugin/input_fixture_test.h"

namespace skylark::plugin {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::InputFixture;

// a.lua may hold and suppress w and e (and steer) for up to 800 ms; b.lua may hold w for the
// default length; c.lua declares a longer maximum than any session may last.
class Override : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    write("a.lua", "plugin = {name = 'Alpha', mouse = true, override = {keys = {'w', 'E'}, "
                   "max_ms = 800}}");
    write("b.lua", "plugin = {override = {keys = {'w'}}}");
    write("c.lua", "plugin = {override = {keys = {'w'}, max_ms = 5000}}");
  }
  // A running host with every permission granted.
  Host& ready(Options o) {
    start(std::move(o));
    grantAll();
    sink.calls.clear();
    return *host;
  }
  Host& ready() { return ready(options()); }
  std::string begin(const std::string& file, const std::string& request) {
    return run(file, "return override.begin(" + request + ")");
  }
};

TEST_F(Override, SessionLengthsAreClampedAndSaySo) {
  struct tc {
    const char* file;
    const char* ms;
    const char* start;
    long remaining;
  } cases[] = {
      {"a.lua", "50", "for 100ms (asked 50ms, clamped up)", 100},
      {"a.lua", "-7.9", "for 100ms (asked -7ms, clamped up)", 100},
      {"a.lua", "0/0", "for 100ms (asked 0ms, clamped up)", 100},
      {"a.lua", "'300'", "for 300ms", 300},
      {"a.lua", "5000", "for 800ms (asked 5000ms, clamped down)", 800},
      {"c.lua", "5000", "for 2000ms (asked 5000ms, clamped down)", 2000},
      {"c.lua", "math.huge", "for 2000ms (asked 9223372036854ms, clamped down)", 2000},
      {"c.lua", "-math.huge", "for 100ms (asked -9223372036854ms, clamped up)", 100},
      {"b.lua", "1e300", "for 2000ms (asked 9223372036854ms, clamped down)", 2000},
  };
  for (const tc& c : cases) {
    ready();
    EXPECT_EQ(begin(c.file, std::string("{ms = ") + c.ms + ", hold = {'w'}, reason = 'slam'}"),
              "true")
        << c.ms;
    EXPECT_THAT(lines, ElementsAre(base::Sprintf("plugins: OVERRIDE START by %s %s — reason: "
                                                 "slam; suppressing []",
                                                 c.file, c.start)))
        << c.ms;
    EXPECT_EQ(run(c.file, "return override.remaining_ms()"), std::to_string(c.remaining)) << c.ms;
  }
}

TEST_F(Override, RequestDurationsNeverOverflow) {
  EXPECT_EQ(requestDuration(std::nan("")), 0ms);
  EXPECT_EQ(requestDuration(1.9), 1ms);
  EXPECT_EQ(requestDuration(1e300), std::chrono::milliseconds(maxRequestMs));
  EXPECT_EQ(requestDuration(-INFINITY), std::chrono::milliseconds(-maxRequestMs));
  EXPECT_GT(requestDuration(9.3e12), 0ms);  // past 9.2e12 ms the nanoseconds would wrap
}

TEST_F(Override, OneSessionAtATimeThenACooldown) {
  ready();
  EXPECT_EQ(begin("a.lua", "{ms = 500, hold = {'W'}, reason = 'slam'}"), "true");
  lines.clear();
  EXPECT_EQ(begin("b.lua", "{ms = 500, hold = {'w'}, reason = 'dodge'}"),
            "false an override session is already running (started by a.lua); only one can exist "
            "at a time");
  EXPECT_THAT(lines, ElementsAre("plugins: b.lua override.begin refused — an override session is "
                                 "already running (started by a.lua); only one can exist at a "
                                 "time"));
  EXPECT_EQ(run("a.lua", "return override.active(), override.remaining_ms()"), "true 500");
  EXPECT_EQ(run("b.lua", "return override.active(), override.remaining_ms()"), "true 0");

  clock.Advance(500ms);
  host->OverrideFrame();  // at the deadline, not after it
  EXPECT_EQ(run("a.lua", "return override.active(), override.remaining_ms()"), "true 0");
  clock.Advance(1ms);
  lines.clear();
  host->OverrideFrame();
  EXPECT_THAT(lines, ElementsAre("plugins: OVERRIDE END (a.lua) — finished, 0 counter-release(s) "
                                 "sent"));
  EXPECT_THAT(sink.calls, ElementsAre("hold __override w", "releaseOwner __override"));

  clock.Advance(1001ms);
  EXPECT_EQ(begin("b.lua", "{hold = {'w'}, reason = 'dodge'}"),
            "false override is cooling down for another 1999ms — sessions are separated by 3s so a "
            "plugin can never keep continuous control");
  clock.Advance(1999ms);
  EXPECT_EQ(begin("b.lua", "{hold = {'w'}, reason = 'dodge'}"), "true");
}

TEST_F(Override, FrameCounterReleasesSuppressedKeysTheUserHolds) {
  ready();
  keys.down = {"w", "e"};
  EXPECT_EQ(begin("a.lua", "{ms = 800, suppress = {'w', 'e', 'q'}, hold = {'e'}, reason = 'x'}"),
            "false \"q\" is not in this plugin's declared override keys {w, e}; add it to "
            "plugin.override.keys and reload");
  // e is both held and suppressed: held, never counter-released.
  EXPECT_EQ(begin("a.lua", "{ms = 800, suppress = {'w', 'E'}, hold = {'e'}, reason = 'x'}"),
            "true");
  sink.fail["counter"] = "busy";
  host->OverrideFrame();  // a failed counter-release is not counted
  sink.fail.clear();
  host->OverrideFrame();
  host->OverrideFrame();
  keys.down.clear();
  host->OverrideFrame();
  lines.clear();
  run("a.lua", "override.stop()");
  EXPECT_THAT(sink.calls, ElementsAre("hold __override e", "counter w", "counter w", "counter w",
                                      "releaseOwner __override"));
  EXPECT_THAT(lines, ElementsAre("plugins: OVERRIDE END (a.lua) — the plugin ended it, 2 "
                                 "counter-release(s) sent"));
}

TEST_F(Override, SteeringPinsTheCursorEveryFrame) {
  ready();
  EXPECT_EQ(begin("a.lua", "{ms = 800, steer_x = 10.7, steer_y = 1e300, reason = 'x'}"), "true");
  host->OverrideFrame();
  host->OverrideFrame();
  EXPECT_THAT(sink.calls, ElementsAre("move 10,2147483647", "holdButton __override left",
                                      "move 10,2147483647", "move 10,2147483647"));
}

TEST_F(Override, EndConditionsInTheirOrder) {
  struct tc {
    const char* name;
    std::function<void()> change;
    const char* why;
  } cases[] = {
      {"esc before the deadline",
       [this] {
         keys.down = {"esc", "w"};
         clock.Advance(1s);
       },
       "finished"},
      {"esc before focus",
       [this] {
         keys.down = {"esc", "w"};
         focused = false;
       },
       "esc was held"},
      {"focus before the switch",
       [this] {
         focused = false;
         host->applySection(*plugin("a.lua"), {{"allow_override", "no"}}, "a test");
       },
       "the game lost focus"},
      {"a state change", [this] { plugin("a.lua")->setState(StateFailed); },
       "the requesting plugin stopped"},
      {"a switch off without a release",
       [this] { plugin("a.lua")->edit([](Status& s) { s.Enabled = false; }); },
       "the requesting plugin was switched off"},
      {"a permission from a settings file",
       [this] {
         host->applySection(*plugin("a.lua"), {{"allow_override", "no"}}, "a test");
       },
       "the requesting plugin's override permission was revoked"},
      {"the key permission from a settings file",
       [this] {
         host->applySection(*plugin("a.lua"), {{"allow_keys", "off"}}, "a test");
       },
       "permission was withdrawn — holding or suppressing keys needs this plugin's own \"May "
       "press keys\" permission, which is off"},
  };
  for (const tc& c : cases) {
    ready();
    EXPECT_EQ(begin("a.lua", "{ms = 800, suppress = {'w'}, reason = 'x'}"), "true") << c.name;
    c.change();
    lines.clear();
    sink.calls.clear();
    host->OverrideFrame();
    EXPECT_THAT(lines, ElementsAre(base::Sprintf("plugins: OVERRIDE END (a.lua) — %s, 0 "
                                                 "counter-release(s) sent",
                                                 c.why)))
        << c.name;
    EXPECT_THAT(sink.calls, ElementsAre("releaseOwner __override")) << c.name;  // no counter-release
    keys.down.clear();
    focused = true;
  }
}

TEST_F(Override, WithoutAKeyStateTheDevicesWentAway) {
  Options o = options();
  o.KeyState = nullptr;
  ready(o);
  EXPECT_EQ(begin("a.lua", "{suppress = {'w'}, reason = 'x'}"), "true");
  lines.clear();
  host->OverrideFrame();
  EXPECT_THAT(lines, ElementsAre("plugins: OVERRIDE END (a.lua) — input devices went away, 0 "
                                 "counter-release(s) sent"));
}

TEST_F(Override, PermissionChangesEndTheSession) {
  ready();
  EXPECT_EQ(begin("a.lua", "{hold = {'w'}, steer_x = 1, steer_y = 2, reason = 'x'}"), "true");
  run("b.lua", "override.stop()");  // not its session: nothing changes
  host->SetPluginAllowOverride(*plugin("b.lua"), false);
  lines.clear();
  sink.calls.clear();
  host->SetPluginAllowOverride(*plugin("a.lua"), false);
  EXPECT_THAT(lines, ElementsAre("plugins: OVERRIDE END (a.lua) — its override permission was "
                                 "revoked, 0 counter-release(s) sent",
                                 "plugins: a.lua override permission revoked"));
  EXPECT_THAT(sink.calls, ElementsAre("releaseOwner __override"));
}

TEST_F(Override, TakingTheSinkAwayEndsTheSessionAndANewSinkServesAgain) {
  ready();
  EXPECT_EQ(begin("a.lua", "{hold = {'w'}, reason = 'x'}"), "true");
  lines.clear();
  sink.calls.clear();
  host->SetInput(nullptr);
  EXPECT_THAT(lines, ElementsAre("plugins: OVERRIDE END (a.lua) — input devices went away, 0 "
                                 "counter-release(s) sent"));
  EXPECT_THAT(sink.calls, ElementsAre("releaseAll"));  // everything the old device held

  clock.Advance(3s);  // past the cooldown, so only the missing device refuses
  lines.clear();
  EXPECT_EQ(begin("a.lua", "{hold = {'w'}, reason = 'x'}"),
            "false this build has no virtual input devices, so nothing can be overridden");
  EXPECT_EQ(run("a.lua", "return mouse.move(1, 2)"),
            "false this build has no virtual pointer, so the mouse cannot be moved");
  EXPECT_EQ(run("a.lua", "return keys.tap('1')"),
            "false this build has no virtual keyboard, so no keys can be sent");
  host->OverrideFrame();
  EXPECT_THAT(lines, ElementsAre("plugins: a.lua override.begin REFUSED — this build has no "
                                 "virtual input devices, so nothing can be overridden",
                                 "plugins: a.lua mouse.move(1, 2) REFUSED — this build has no "
                                 "virtual pointer, so the mouse cannot be moved"));

  testing::callSink next;
  host->SetInput(nullptr);  // no change: nothing to release or end
  host->SetInput(&next);
  host->SetInput(&next);
  EXPECT_THAT(sink.calls, ElementsAre("releaseAll"));
  host->Step();  // a new tick: the key claimed while there was no keyboard is forgotten
  clock.Advance(100ms);
  EXPECT_EQ(run("a.lua", "return keys.tap('1'), mouse.move(1, 2)"), "true true");
  EXPECT_EQ(begin("a.lua", "{hold = {'w'}, reason = 'x'}"), "true");
  EXPECT_THAT(next.calls, ElementsAre("tap 1", "move 1,2", "hold __override w"));

  lines.clear();
  host->SetInput(&sink);  // replacing a device ends the session held on it, too
  EXPECT_THAT(lines, ElementsAre("plugins: OVERRIDE END (a.lua) — input devices went away, 0 "
                                 "counter-release(s) sent"));
  EXPECT_THAT(next.calls, ElementsAre("tap 1", "move 1,2", "hold __override w", "releaseAll"));
}

TEST_F(Override, ASessionEndedWhileStartingIsReportedAndCoolsDown) {
  ready();
  sink.onCall = [this](const std::string& call) {
    if (call == "hold __override w") host->overrides().abort("the game lost focus");
  };
  EXPECT_EQ(begin("a.lua", "{hold = {'w', 'e'}, reason = 'x'}"),
            "false the override session ended while it was still starting");
  EXPECT_THAT(sink.calls, ElementsAre("hold __override w", "releaseOwner __override",
                                      "hold __override e", "releaseOwner __override"));
  EXPECT_THAT(lines, ElementsAre(::testing::StartsWith("plugins: OVERRIDE START by a.lua"),
                                 "plugins: OVERRIDE END (a.lua) — the game lost focus, 0 "
                                 "counter-release(s) sent",
                                 "plugins: a.lua override.begin refused — the override session "
                                 "ended while it was still starting"));
  sink.onCall = nullptr;
  EXPECT_THAT(begin("a.lua", "{hold = {'w'}, reason = 'x'}"),
              ::testing::StartsWith("false override is cooling down for another 3000ms"));
}

TEST_F(Override, ASinkFailureWhileStartingEndsCleanly) {
  struct tc {
    const char* fail;
    const char* error;
  } cases[] = {
      {"hold", "could not hold \"w\": no keyboard"},
      {"move", "could not steer the cursor: no keyboard"},
      {"holdButton", "could not hold the left button: no keyboard"},
  };
  for (const tc& c : cases) {
    ready();
    sink.fail[c.fail] = "no keyboard";
    EXPECT_EQ(begin("a.lua", "{hold = {'w'}, steer_x = 1, steer_y = 2, reason = 'x'}"),
              std::string("false ") + c.error);
    EXPECT_THAT(lines, ElementsAre(::testing::StartsWith("plugins: OVERRIDE START"),
                                   base::Sprintf("plugins: OVERRIDE END (a.lua) — %s, 0 "
                                                 "counter-release(s) sent",
                                                 c.error),
                                   base::Sprintf("plugins: a.lua override.begin refused — %s",
                                                 c.error)));
    sink.fail.clear();
    EXPECT_THAT(begin("a.lua", "{hold = {'w'}, reason = 'x'}"),
                ::testing::StartsWith("false override is cooling down for another 3000ms"));
  }
}

TEST_F(Override, RefusalsBeforeTheEngine) {
  write("n.lua", "");  // declares no override
  const std::string master =
      "the master switch \"Plugins may override my input\" is off (Plugins tab of the F11 menu, "
      "at the top)";
  const std::string keyMaster =
      "the master switch \"Plugins may press keys\" is off (Plugins tab of the F11 menu, at the "
      "top)";
  const std::string keyPerm =
      "this plugin's own key permission is off — tick \"May press keys\" on the Alpha tab of the "
      "F11 menu";
  const std::string noMouse =
      "this plugin does not declare plugin.mouse = true; declare it and reload";
  const std::string mouseMaster =
      "the master switch \"Plugins may move the mouse\" is off (Plugins tab of the F11 menu, at "
      "the top)";
  struct tc {
    const char* name;
    const char* file;
    std::function<void()> change;
    const char* request;
    std::string reason;  // empty: the session starts
    std::string logged;  // empty: nothing is logged
  } cases[] = {
      {"nodevice", "n.lua", nullptr, "{}",
       "this build has no virtual input devices, so nothing can be overridden",
       "plugins: n.lua override.begin REFUSED — this build has no virtual input devices, so "
       "nothing can be overridden"},
      {"undeclared", "n.lua", nullptr, "{}",
       "this plugin does not declare plugin.override = { keys = {...}, max_ms = ... }; declare it "
       "and reload",
       "plugins: n.lua override.begin REFUSED — this plugin does not declare plugin.override = { "
       "keys = {...}, max_ms = ... }; declare it and reload"},
      {"master", "a.lua", [this] { host->SetAllowOverride(false); }, "{}", master,
       "plugins: a.lua override.begin REFUSED — " + master},
      {"perm", "a.lua",
       [this] { host->SetPluginAllowOverride(*plugin("a.lua"), false); }, "{}",
       "this plugin's own override permission is off — tick \"May override my input\" on the "
       "Alpha tab of the F11 menu",
       "plugins: a.lua override.begin REFUSED — this plugin's own override permission is off — "
       "tick \"May override my input\" on the Alpha tab of the F11 menu"},
      {"focus", "a.lua", [this] { focused = false; }, "{}",
       "Path of Exile 2 does not have focus — input is only overridden inside the focused game",
       "plugins: a.lua override.begin REFUSED — Path of Exile 2 does not have focus — input is "
       "only overridden inside the focused game"},
      {"keymaster", "a.lua", [this] { host->SetAllowKeys(false); },
       "{suppress = {'w'}, reason = 'x'}",
       "holding or suppressing keys needs the key permission as well: " + keyMaster,
       "plugins: a.lua override.begin (keys) REFUSED — " + keyMaster},
      {"keyperm before steering", "a.lua",
       [this] { host->SetPluginAllowKeys(*plugin("a.lua"), false); },
       "{hold = {'w'}, steer_x = 1, steer_y = 1, reason = 'x'}",
       "holding or suppressing keys needs the key permission as well: " + keyPerm,
       "plugins: a.lua override.begin (keys) REFUSED — " + keyPerm},
      {"steering needs no key permission", "a.lua",
       [this] { host->SetAllowKeys(false); }, "{steer_x = 1, steer_y = 1, reason = 'x'}",
       "", ""},
      {"steering undeclared", "b.lua", nullptr, "{steer_x = 1, steer_y = 1, reason = 'x'}",
       "the steer scheme needs the mouse permission as well: " + noMouse,
       "plugins: b.lua override.begin (steer) REFUSED — " + noMouse},
      {"steering master", "a.lua", [this] { host->SetAllowMouse(false); },
       "{steer_x = 1, steer_y = 1, reason = 'x'}",
       "the steer scheme needs the mouse permission as well: " + mouseMaster,
       "plugins: a.lua override.begin (steer) REFUSED — " + mouseMaster},
      {"one steer coordinate, before the reason", "a.lua", nullptr, "{steer_x = 1, steer_y = '2'}",
       "steer_x and steer_y must be given together", ""},
      {"a steer coordinate that is no place", "a.lua", nullptr,
       "{steer_x = 0/0, steer_y = 2, reason = 'x'}", "steer_x and steer_y must be finite numbers",
       ""},
      {"no reason", "a.lua", nullptr, "{hold = {'w'}, reason = {}}",
       "override.begin needs a reason (e.g. reason = \"boss slam\") — it is shown on screen while "
       "the override runs",
       ""},
      {"nothing to do", "a.lua", nullptr, "{hold = {'', true, {}}, reason = 5}",
       "override.begin with nothing to suppress, hold or steer would do nothing", ""},
  };
  for (const tc& c : cases) {
    Options o = options();
    if (std::string(c.name) == "nodevice") o.Input = nullptr;
    focused = true;
    ready(o);
    if (c.change) c.change();
    lines.clear();
    sink.calls.clear();
    const std::string got = begin(c.file, c.request);
    if (c.reason.empty()) {
      EXPECT_EQ(got, "true") << c.name;
      continue;
    }
    EXPECT_EQ(got, "false " + c.reason) << c.name;
    if (c.logged.empty()) {
      EXPECT_THAT(lines, IsEmpty()) << c.name;
    } else {
      EXPECT_THAT(lines, ElementsAre(c.logged)) << c.name;
    }
    EXPECT_THAT(sink.calls, IsEmpty()) << c.name;
  }
}

TEST_F(Override, TheEngineChecksPermissionsItself) {
  ready();
  host->SetPluginAllowMouse(*plugin("a.lua"), false);
  OverrideRequest req;
  req.Steer = true;
  req.Reason = "x";
  EXPECT_EQ(host->overrides().begin(*plugin("a.lua"), req)->msg,
            "steering the cursor needs this plugin's own \"May move the mouse\" permission, which "
            "is off");
  host->SetAllowKeys(false);
  req.Hold = {"w"};
  EXPECT_EQ(host->overrides().begin(*plugin("a.lua"), req)->msg,
            "holding or suppressing keys needs the master switch \"Plugins may press keys\", "
            "which is off");
  EXPECT_EQ(host->overrides().status().Active, false);
}

TEST_F(Override, ARequestMustBeATable) {
  ready();
  EXPECT_EQ(run("a.lua", "override.begin('x')"),
            "error: test:1: bad argument #1 to 'begin' (table expected, got string)");
}

TEST_F(Override, TheRequestIsReadRawAndItsReasonIsBounded) {
  ready();
  EXPECT_EQ(begin("a.lua", "setmetatable({}, {__index = function() error('ran') end})"),
            "false override.begin needs a reason (e.g. reason = \"boss slam\") — it is shown on "
            "screen while the override runs");
  EXPECT_EQ(begin("a.lua", "{hold = {'w'}, reason = string.rep('r', 100000)}"), "true");
  EXPECT_THAT(lines, ElementsAre("plugins: OVERRIDE START by a.lua for 100ms (asked 0ms, clamped "
                                 "up) — reason: " +
                                 std::string(maxReasonBytes, 'r') + "; suppressing []"));
  EXPECT_EQ(host->overrides().status().Reason, std::string(maxReasonBytes, 'r'));
}

TEST_F(Override, ListsAreBoundedAndLowerCased) {
  ready();
  lua_State* L = plugin("a.lua")->L;
  luaL_dostring(L, "return {'W', 7, '', true, {}, 'Ä', k = 'F1'}");
  EXPECT_THAT(stringList(L, -1), ElementsAre("w", "7", "ä", "f1"));
  lua_pop(L, 1);
  luaL_dostring(L, "local t = {} for i = 1, 100 do t[i] = string.rep('K', 50) end return t");
  std::vector<std::string> many = stringList(L, -1);
  EXPECT_EQ(many.size(), maxOverrideListKeys);
  EXPECT_EQ(many[0], std::string(maxKeyNameBytes, 'k'));
  lua_pop(L, 1);
  lua_pushnumber(L, 3);
  EXPECT_THAT(stringList(L, -1), IsEmpty());
  lua_pop(L, 1);
}

}  // namespace
}  // namespace skylark::plugin
