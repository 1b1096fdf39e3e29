#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/host.h"
#include "plugin/host_fixture_test.h"

namespace skylark::plugin {
namespace {

using ::testing::ElementsAre;
using testing::HostFixture;
using testing::recordingSink;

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

}  // namespace
}  // namespace skylark::plugin
