#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/host.h"
#include "plugin/host_fixture_test.h"
#include "plugin/input_fixture_test.h"

namespace skylark::plugin {
namespace {

using ::testing::ElementsAre;
using testing::HostFixture;
using testing::recordingSink;
using namespace std::chrono_literals;

class Permissions : public HostFixture {};

TEST_F(Permissions, EnablingAndDisablingFollowTheStateTable) {
  write("ok.lua", "function on_tick() draw.circle(1, 1, 1) end");
  write("bad.lua", "error('broken')");
  recordingSink sink;
  Options o;
  o.Input = &sink;
  Host& h = load(o);
  PluginPtr ok = plugin("ok.lua"), bad = plugin("bad.lua");
  lines.clear();

  h.SetEnabled(*ok, true);
  EXPECT_EQ(ok->Status().State, StateOK);
  EXPECT_TRUE(h.Dirty());
  h.Step();
  EXPECT_EQ(ok->Ops().size(), 1u);
  sink.held["ok"] = {"w"};
  h.SetEnabled(*ok, false);
  EXPECT_EQ(ok->Status().State, StateDisabled);
  EXPECT_TRUE(ok->Ops().empty());  // drawing cleared
  EXPECT_EQ(ok->Status().OpCount, 1);

  h.SetEnabled(*bad, true);  // the flag is set, the failed plugin still does not run
  EXPECT_EQ(bad->Status().State, StateFailed);
  EXPECT_TRUE(bad->Status().Enabled);
  h.SetEnabled(*bad, true);  // same value: nothing
  EXPECT_THAT(lines, ElementsAre("plugins: ok.lua enabled",
                                 "plugins: ok.lua disabled — released held keys [w], buttons []",
                                 "plugins: ok.lua disabled", "plugins: bad.lua enabled"));
}

TEST_F(Permissions, SwitchesLogOnlyRealChanges) {
  write("p.lua", "plugin = {keys = {'f1', 'f2'}, override = {keys = {'w'}, max_ms = 300}}");
  write("q.lua", "");
  Host& h = load();
  PluginPtr p = plugin("p.lua"), q = plugin("q.lua");
  lines.clear();
  h.SetAllowKeys(false);  // already off
  h.SetPluginAllowMouse(*p, false);
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(h.Dirty());

  h.SetAllowKeys(true);
  h.SetAllowMouse(true);
  h.SetAllowOverride(true);
  h.SetPluginAllowKeys(*p, true);
  h.SetPluginAllowMouse(*p, true);
  h.SetPluginAllowOverride(*p, true);
  h.SetPluginAllowOverride(*q, true);
  h.SetPluginAllowKeys(*p, false);
  h.SetAllowMouse(false);
  EXPECT_THAT(lines,
              ElementsAre("plugins: key permission GRANTED at the master switch — plugins with their own permission ticked can now press keys",
                          "plugins: mouse permission GRANTED at the master switch — plugins with their own permission ticked can now move and click the mouse",
                          "plugins: override permission GRANTED at the master switch — plugins with their own permission ticked can now briefly override your input",
                          "plugins: p.lua key permission GRANTED for [f1 f2] — it can now press keys in game",
                          "plugins: p.lua mouse permission GRANTED — it can now move and click the mouse in game",
                          "plugins: p.lua override permission GRANTED — it may hold and suppress [w] for up to 300ms at a time, and it also needs its key permission to do so",
                          "plugins: q.lua override permission granted, but it declares no plugin.override — nothing changes until it does",
                          "plugins: p.lua key permission revoked",
                          "plugins: mouse permission revoked at the master switch"));
  EXPECT_TRUE(h.Dirty());
}

TEST_F(Permissions, SummarySkipsFailedPluginsAndShowsDeclaredCapabilities) {
  write("a.lua", "plugin = {name = 'Alpha', mouse = true, override = {keys = {'w'}}}");
  write("b.lua", "error('x')");
  load();
  lines.clear();
  host->LogPermissionSummary("now");
  EXPECT_THAT(lines, ElementsAre("plugins: permissions now —",
                                 "plugins:   a.lua                Alpha                        keys=[1 2 3 4 5] enabled=false allow_keys=false allow_mouse=false allow_override=false"));
  write("a.lua", "error('y')");
  host->Load();
  lines.clear();
  host->LogPermissionSummary("now");
  EXPECT_TRUE(lines.empty());
}

TEST_F(Permissions, EnablementFollowsTheStateTableRowByRow) {
  const std::string released = "plugins: p.lua disabled — released held keys [w], buttons []";
  struct tc {
    State from;
    bool enabled;  // the flag before the request
    bool on;       // the request
    bool enabledAfter;
    State after;
    bool dirty, cleared;  // marked dirty; drawing cleared and holds released
    std::vector<std::string> lines;
  } cases[] = {
      {StateSuperseded, false, true, false, StateSuperseded, false, false,
       {"plugins: p.lua cannot be switched on — the built-in feature replaced it. Delete " + dir +
        "/p.lua to clear it from the plugin list."}},
      {StateSuperseded, true, false, true, StateSuperseded, false, false, {}},
      {StateDisabled, false, true, true, StateOK, true, false, {"plugins: p.lua enabled"}},
      {StateOK, true, false, false, StateDisabled, true, true, {released, "plugins: p.lua disabled"}},
      {StateFailed, false, true, true, StateFailed, true, false, {"plugins: p.lua enabled"}},
      {StateAutoDisabled, false, true, true, StateAutoDisabled, true, false,
       {"plugins: p.lua enabled"}},
      {StateFailed, true, false, false, StateFailed, true, true, {released, "plugins: p.lua disabled"}},
      {StateAutoDisabled, true, false, false, StateAutoDisabled, true, true,
       {released, "plugins: p.lua disabled"}},
      {StateOK, true, true, true, StateOK, false, false, {}},
      {StateDisabled, false, false, false, StateDisabled, false, false, {}},
      {StateFailed, true, true, true, StateFailed, false, false, {}},
  };
  write("p.lua", "function on_tick() draw.circle(1, 1, 1) end");
  for (const tc& c : cases) {
    const std::string name = c.from + (c.on ? " enable" : " disable");
    recordingSink sink;
    Options o;
    o.Input = &sink;
    Host& h = load(o);
    PluginPtr p = plugin("p.lua");
    // Publish one op while running, then put the plugin in the row's state; no setter runs, so
    // nothing is dirty yet.
    p->edit([](Status& s) {
      s.State = StateOK;
      s.Enabled = true;
    });
    h.Step();
    p->edit([&c](Status& s) {
      s.State = c.from;
      s.Enabled = c.enabled;
    });
    sink.held["p"] = {"w"};
    lines.clear();
    h.SetEnabled(*p, c.on);
    EXPECT_EQ(p->Status().Enabled, c.enabledAfter) << name;
    EXPECT_EQ(p->Status().State, c.after) << name;
    EXPECT_EQ(h.Dirty(), c.dirty) << name;
    EXPECT_EQ(p->Ops().empty(), c.cleared) << name;
    EXPECT_EQ(sink.held.empty(), c.cleared) << name;
    EXPECT_EQ(lines, c.lines) << name;
  }
}

TEST(TruthyTexts, TrimLowerCaseAndAcceptFourWords) {
  struct tc {
    const char* text;
    bool yes;
  } cases[] = {
      {"1", true},       {"on", true},     {" yEs\t", true}, {"\nTRUE ", true},
      {"", false},       {"   ", false},   {"y", false},     {"2", false},
      {"enabled", false}, {"0", false},    {"yes!", false},  {"o n", false},
  };
  for (const tc& c : cases) EXPECT_EQ(truthy(c.text), c.yes) << "[" << c.text << "]";
}

TEST_F(Permissions, SummaryShowsOnlyTheCapabilitiesAPluginDeclares) {
  write("a.lua", "");
  write("b.lua", "plugin = {mouse = true}");
  write("c.lua", "error('x')");
  load();
  lines.clear();
  host->LogPermissionSummary("now");
  EXPECT_THAT(lines, ElementsAre("plugins: permissions now —",
                                 "plugins:   a.lua                a.lua                        keys=[1 2 3 4 5] enabled=false allow_keys=false",
                                 "plugins:   b.lua                b.lua                        keys=[1 2 3 4 5] enabled=false allow_keys=false allow_mouse=false"));
}

class SessionPermissions : public testing::InputFixture {};

TEST_F(SessionPermissions, RevokingTheKeyMasterSwitchEndsTheSessionThenReleasesEverything) {
  write("a.lua", "plugin = {override = {keys = {'w'}}}");
  start();
  grantAll();
  sink.calls.clear();
  EXPECT_EQ(run("a.lua", "return override.begin({hold = {'w'}, reason = 'x'})"), "true");
  lines.clear();
  host->SetAllowKeys(false);
  EXPECT_THAT(lines, ElementsAre("plugins: key permission revoked at the master switch",
                                 "plugins: OVERRIDE END (a.lua) — the master key permission was "
                                 "turned off, 0 counter-release(s) sent"));
  EXPECT_THAT(sink.calls, ElementsAre("hold __override w", "releaseOwner __override", "releaseAll"));

  // Revoking the override switch ends the session but leaves every other hold alone.
  clock.Advance(3s);
  host->SetAllowKeys(true);
  EXPECT_EQ(run("a.lua", "return override.begin({hold = {'w'}, reason = 'x'})"), "true");
  sink.calls.clear();
  lines.clear();
  host->SetAllowOverride(false);
  EXPECT_THAT(lines, ElementsAre("plugins: override permission revoked at the master switch",
                                 "plugins: OVERRIDE END (a.lua) — the master override switch was "
                                 "turned off, 0 counter-release(s) sent"));
  EXPECT_THAT(sink.calls, ElementsAre("releaseOwner __override"));
}

}  // namespace
}  // namespace skylark::plugin
