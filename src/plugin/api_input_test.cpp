#include "base/unicode.h"
#include "plugin/api_input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "plugin/input_fixture_test.h"

namespace skylark::plugin {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::InputFixture;

class KeysApi : public InputFixture {};

TEST_F(KeysApi, InputReadsTheKeyStateExactlyAndNeutralValuesWithoutOne) {
  write("x.lua", "");
  write("y.lua", "");
  Options o = options();
  o.KeyState = nullptr;
  start(o);
  EXPECT_EQ(run("x.lua", "return input.down('w'), input.pressed('f9'), input.button('left'), "
                         "input.idle_ms(), input.mouse()"),
            "false false false 1073741824 0 0 false");

  start();
  keys.down = {"w"};
  keys.pressed = {"f9"};
  keys.buttons = {"left"};
  EXPECT_EQ(run("x.lua", "return input.down('w'), input.down('W'), input.button('left'), "
                         "input.idle_ms(), input.mouse()"),
            "true false true 1234 7 8 true");
  // A press is delivered to the first asker only, whichever plugin that is.
  EXPECT_EQ(run("x.lua", "return input.pressed('f9'), input.pressed('f9')"), "true false");
  keys.pressed = {"f9"};
  EXPECT_EQ(run("y.lua", "return input.pressed('f9')"), "true");
  EXPECT_EQ(run("x.lua", "return input.pressed('f9')"), "false");
}

TEST_F(KeysApi, MissingOrNonTextNamesAreArgumentErrors) {
  write("x.lua", "");
  start();
  for (const char* call : {"input.down()", "input.pressed({})", "input.button(true)", "keys.tap()",
                           "keys.tap(nil)"}) {
    EXPECT_THAT(run("x.lua", call), ::testing::StartsWith("error: test:1: bad argument #1 to "))
        << call;
  }
}

TEST_F(KeysApi, ListsTheDeclaredAndKnownKeys) {
  write("x.lua", "plugin = {keys = {'F1', 'q'}}");
  write("y.lua", "");
  start();
  EXPECT_EQ(run("x.lua", "return table.concat(keys.declared(), ','), #keys.known(), "
                         "keys.known()[1], keys.known()[72], keys.known()[11]"),
            "F1,q 72 0 z a");
  EXPECT_EQ(run("y.lua", "return table.concat(keys.declared(), ',')"), "1,2,3,4,5");
  // A fresh list each call: changing one does not change the next.
  EXPECT_EQ(run("y.lua", "keys.declared()[1] = 'x' keys.known()[1] = 'y' "
                         "return keys.declared()[1], keys.known()[1]"),
            "1 0");
}

TEST_F(KeysApi, EachRefusalHasItsCodeAndReason) {
  write("x.lua", "plugin = {name = 'Pots', keys = {'F1', 'kp1', 'Ä'}}");
  struct tc {
    const char* name;
    bool master, perm, focus;
    const char* key;
    const char* reason;
  } cases[] = {
      {"master", false, true, true, "f1",
       "the master switch \"Plugins may press keys\" is off (Plugins tab of the F11 menu, at the "
       "top)"},
      {"perm", true, false, true, "f1",
       "this plugin's own permission is off — tick \"May press keys\" on the Pots tab of the F11 "
       "menu"},
      {"undeclared", true, true, true, "f2",
       "\"f2\" is not in this plugin's declared keys {F1, kp1, Ä}; add it to plugin.keys and "
       "reload"},
      {"unknown", true, true, true, "KP1",
       "\"kp1\" is not a key skylark can send; keys.known() lists every key it can"},
      // Declared keys fold Unicode case: Ä is declared, so ä is refused only as unknown.
      {"unknown", true, true, true, "ä",
       "\"ä\" is not a key skylark can send; keys.known() lists every key it can"},
      {"focus", true, true, false, "f1",
       "Path of Exile 2 does not have focus — keys are only sent into the focused game, never "
       "another window"},
  };
  for (const tc& c : cases) {
    start();
    host->SetAllowKeys(c.master);
    host->SetPluginAllowKeys(*plugin("x.lua"), c.perm);
    focused = c.focus;
    lines.clear();
    sink.calls.clear();
    EXPECT_EQ(run("x.lua", base::Sprintf("return keys.tap(%q)", c.key)),
              std::string("false ") + c.reason)
        << c.name;
    EXPECT_THAT(lines, ElementsAre(base::Sprintf("plugins: x.lua keys.tap(%q) REFUSED — %s",
                                                 base::LowerText(c.key), c.reason)))
        << c.name;
    EXPECT_THAT(sink.calls, IsEmpty()) << c.name;
    // Refused before any claim: with the check passing, the key goes out at once.
    host->SetAllowKeys(true);
    host->SetPluginAllowKeys(*plugin("x.lua"), true);
    focused = true;
    EXPECT_EQ(run("x.lua", "return keys.tap('f1')"), "true") << c.name;
  }
}

TEST_F(KeysApi, OneKeyPerTickBetweenPlugins) {
  write("a.lua", "plugin = {name = 'Alpha'}");
  write("b.lua", "plugin = {name = 'Beta'}");
  start();
  grantAll();
  EXPECT_EQ(run("a.lua", "return keys.tap('1')"), "true");
  // The same key again, from the other plugin or the same one, in any case: success, unsent.
  EXPECT_EQ(run("b.lua", "return keys.tap('1')"), "true");
  EXPECT_EQ(run("a.lua", "return keys.tap(1)"), "true");
  EXPECT_EQ(run("b.lua", "return keys.tap('2')"),
            "false Alpha already pressed \"1\" this tick — skylark sends one key per tick from "
            "plugins so two of them cannot fight over the game's input; this will be retried next "
            "tick");
  EXPECT_THAT(sink.calls, ElementsAre("tap 1"));
  EXPECT_THAT(lines,
              ElementsAre("plugins: a.lua pressed \"1\"",
                          "plugins: b.lua keys.tap(\"2\") REFUSED — Alpha already pressed \"1\" "
                          "this tick — skylark sends one key per tick from plugins so two of them "
                          "cannot fight over the game's input; this will be retried next tick"));
}

TEST_F(KeysApi, DeclaredUpperCaseKeyIsSentInLowerCase) {
  write("x.lua", "plugin = {keys = {'F1'}}");
  write("y.lua", "plugin = {keys = {'f1'}}");
  start();
  grantAll();
  EXPECT_EQ(run("x.lua", "return keys.tap('F1')"), "true");
  host->Step();
  clock.Advance(100ms);
  EXPECT_EQ(run("y.lua", "return keys.tap('F1')"), "true");
  EXPECT_THAT(sink.calls, ElementsAre("tap f1", "tap f1"));
}

TEST_F(KeysApi, CooldownRunsAcrossTicksOnTheGameClock) {
  write("x.lua", "");
  start();
  grantAll();
  EXPECT_EQ(run("x.lua", "return keys.tap('1')"), "true");
  host->Step();  // the next tick: the claim is gone, the cooldown is not
  clock.Advance(39600us);
  const char* reason =
      "plugin keys are limited to one per 100ms and the last was 40ms ago; auto-potion is on its "
      "own device and is never throttled by this";
  EXPECT_EQ(run("x.lua", "return keys.tap('2')"), std::string("false ") + reason);
  // Refusing claims nothing: the same tick is still free once the cooldown has run.
  clock.Advance(60400us);
  EXPECT_EQ(run("x.lua", "return keys.tap('2')"), "true");
  host->Step();
  EXPECT_EQ(run("x.lua", "return keys.tap('3')"),
            "false plugin keys are limited to one per 100ms and the last was 0s ago; auto-potion "
            "is on its own device and is never throttled by this");
  EXPECT_THAT(sink.calls, ElementsAre("tap 1", "tap 2"));
  EXPECT_THAT(lines, ElementsAre("plugins: x.lua pressed \"1\"",
                                 std::string("plugins: x.lua keys.tap(\"2\") REFUSED — ") + reason,
                                 "plugins: x.lua pressed \"2\""));
}

TEST_F(KeysApi, RefusalsAreLimitedPerPluginAndCode) {
  write("x.lua", "");
  start();
  EXPECT_EQ(run("x.lua", "keys.tap('1') keys.tap('2') return keys.tap('3')"),
            "false the master switch \"Plugins may press keys\" is off (Plugins tab of the F11 "
            "menu, at the top)");
  host->SetAllowKeys(true);
  lines.clear();
  run("x.lua", "keys.tap('1')");  // another code: its own limiter
  clock.Advance(1s);
  host->SetAllowKeys(false);
  lines.clear();
  run("x.lua", "keys.tap('4')");
  EXPECT_THAT(lines, ElementsAre("plugins: x.lua keys.tap(\"4\") REFUSED — the master switch "
                                 "\"Plugins may press keys\" is off (Plugins tab of the F11 menu, "
                                 "at the top) (and 2 more since the last report)"));
}

TEST_F(KeysApi, AFailedTapKeepsItsClaimAndCooldown) {
  write("x.lua", "");
  start();
  grantAll();
  sink.fail["tap"] = "held elsewhere";
  EXPECT_EQ(run("x.lua", "return keys.tap('1')"), "false held elsewhere");
  sink.fail.clear();
  EXPECT_EQ(run("x.lua", "return keys.tap('1')"), "true");  // this tick's key: not sent again
  EXPECT_THAT(run("x.lua", "return keys.tap('2')"), ::testing::StartsWith("false x.lua already pressed \"1\""));
  host->Step();
  EXPECT_THAT(run("x.lua", "return keys.tap('2')"), ::testing::HasSubstr("the last was 0s ago"));
  EXPECT_THAT(sink.calls, ElementsAre("tap 1"));
  EXPECT_EQ(lines.front(), "plugins: x.lua keys.tap(\"1\") FAILED — held elsewhere");
}

TEST_F(KeysApi, WithoutASinkTheClaimStands) {
  write("x.lua", "");
  Options o = options();
  o.Input = nullptr;
  start(o);
  grantAll();
  EXPECT_EQ(run("x.lua", "return keys.tap('1')"),
            "false this build has no virtual keyboard, so no keys can be sent");
  EXPECT_EQ(run("x.lua", "return keys.tap('1')"), "true");
  EXPECT_THAT(lines, IsEmpty());
}

TEST_F(KeysApi, AllowedNeedsBothLayersButNotFocus) {
  write("x.lua", "");
  start();
  EXPECT_EQ(run("x.lua", "return keys.allowed()"), "false");
  host->SetPluginAllowKeys(*plugin("x.lua"), true);
  EXPECT_EQ(run("x.lua", "return keys.allowed()"), "false");
  host->SetAllowKeys(true);
  focused = false;
  EXPECT_EQ(run("x.lua", "return keys.allowed()"), "true");
}

TEST_F(KeysApi, AHugeKeyNameIsCutBeforeItIsCopied) {
  write("x.lua", "");
  start();
  grantAll();
  EXPECT_EQ(run("x.lua", "return keys.tap(string.rep('A', 100000))"),
            base::Sprintf("false %q is not in this plugin's declared keys {1, 2, 3, 4, 5}; add it "
                          "to plugin.keys and reload",
                          std::string(maxKeyNameBytes, 'a')));
  keys.down = {std::string(maxKeyNameBytes + 1, 'w')};
  EXPECT_EQ(run("x.lua", "return input.down(string.rep('w', 33))"), "false");
}

}  // namespace
}  // namespace skylark::plugin
