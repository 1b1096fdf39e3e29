#include "plugin/host.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <chrono>
#include <stdexcept>

#include "plugin/api.h"
#include "plugin/host_fixture_test.h"

namespace skylark::plugin {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::HostFixture;

TEST(HostNew, AppliesDefaultsAndAnswersNoWithoutCallbacks) {
  for (base::Duration d : {base::Duration(0), base::Duration(-5ms)}) {
    Options o;
    o.Tick = d;
    o.Budget = d;
    auto h = Host::New(o);
    EXPECT_EQ(h->options().Tick, 50ms);
    EXPECT_EQ(h->options().Budget, 50ms);
  }
  auto h = Host::New({});
  for (Projected p : {h->Project(5, 5), h->Tac(5, 5), h->TacUnproject(5, 5)}) {
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_FALSE(p.ok);
  }
  EXPECT_TRUE(h->Plugins().empty());
}

TEST(HostNew, NoFolderLoadsNothingAndSaysSo) {
  std::vector<std::string> lines;
  Options o;
  o.Log = [&](const std::string& f, const base::Args& a) { lines.push_back(base::Format(f, a)); };
  auto h = Host::New(o);
  h->Load();
  h->Step();
  EXPECT_THAT(lines, ElementsAre("plugins: no plugin folder; nothing loaded"));
  EXPECT_TRUE(h->Plugins().empty());
}

TEST(IdFor, DerivesIdsFromFileNames) {
  struct tc {
    const char* path;
    const char* id;
  } cases[] = {
      {"My Plugin.lua", "my_plugin"}, {"map-hud.lua", "map-hud"}, {"a.b.lua", "a_b"},
      {"Foo.LUA", "foo"},             {".lua", ""},               {"dir/sub.x/Ünï.lua", "_n_"},
      {"plain", "plain"},             {"bad\xff.lua", "bad_"},
  };
  for (const tc& c : cases) EXPECT_EQ(idFor(c.path), c.id) << c.path;
}

TEST(Truthy, AcceptsOnlyTheFourWords) {
  for (const char* yes : {"1", "on", "yes", " YES ", "True"}) EXPECT_TRUE(truthy(yes)) << yes;
  for (const char* no : {"", "y", "2", "enabled", "off"}) EXPECT_FALSE(truthy(no)) << no;
}

class Loading : public HostFixture {};

TEST_F(Loading, ListsPluginFilesSortedAndSkipsDirectories) {
  write("b.lua", "");
  write("A.LUA", "");
  write(".lua", "");
  write("c.lu", "");
  write("notes.txt", "");
  std::filesystem::create_directory(dir + "/d.lua");
  EXPECT_THAT(listLua(dir), ElementsAre(dir + "/.lua", dir + "/A.LUA", dir + "/b.lua"));
  EXPECT_TRUE(listLua(dir + "/missing").empty());
}

TEST_F(Loading, NoFolderAndEmptyFolder) {
  Options none;
  none.Log = [this](const std::string& f, const base::Args& a) { lines.push_back(base::Format(f, a)); };
  Host::New(none)->Load();
  load();
  EXPECT_THAT(lines, ElementsAre("plugins: no plugin folder; nothing loaded",
                                 "plugins: " + dir +
                                     " contains no .lua files — drop one in and press \"Reload "
                                     "all\" on the Plugins tab; PLUGINS.md shows how to write one"));
}

TEST_F(Loading, SupersededFilesAreNeverRead) {
  write("old.lua", "error('must not run')");
  write("new.lua", "");
  Options o;
  o.Superseded = {{"old.lua", "map overlay"}};
  load(o);
  PluginPtr old = plugin("old.lua");
  EXPECT_EQ(old->Status().State, StateSuperseded);
  EXPECT_EQ(old->Err(), "superseded by the built-in map overlay");
  EXPECT_THAT(lines, ::testing::Contains("plugins: old.lua is superseded by the built-in map overlay and was NOT loaded — the built-in feature does this now, with its own tab. Delete " + dir + "/old.lua to clear this message; your settings for it have already moved into the main config."));
  EXPECT_THAT(lines, ::testing::Contains("plugins: 1 loaded, 0 failed, 1 superseded by built-in features, from " + dir));
  lines.clear();
  host->SetEnabled(*old, true);
  EXPECT_THAT(lines, ElementsAre("plugins: old.lua cannot be switched on — the built-in feature replaced it. Delete " + dir + "/old.lua to clear it from the plugin list."));
}

TEST_F(Loading, PrecompiledBytecodeIsRefused) {
  lua_State* plain = luaL_newstate();
  luaL_openlibs(plain);
  ASSERT_EQ(luaL_dostring(plain, "return string.dump(function() end)"), 0);
  size_t len = 0;
  const char* bc = lua_tolstring(plain, -1, &len);
  write("bc.lua", std::string(bc, len));
  lua_close(plain);
  load();
  EXPECT_EQ(plugin("bc.lua")->Status().State, StateFailed);
  EXPECT_EQ(plugin("bc.lua")->Err(),
            "bc.lua is precompiled bytecode; plugins are loaded from Lua source text only");
}

TEST_F(Loading, OnLoadTimeOutFailsTheLoad) {
  write("x.lua", "function on_load() while true do end end");
  load();
  EXPECT_EQ(plugin("x.lua")->Err(),
            "on_load ran longer than its 50ms budget and was stopped for this tick (the overlay "
            "keeps running; repeated errors switch the plugin off)");
  EXPECT_EQ(plugin("x.lua")->Status().State, StateFailed);
}

TEST_F(Loading, ReloadKeepsSwitchesAndGivesFailedPluginsAFreshAttempt) {
  write("a.lua", "function on_tick() error('a') end");
  write("b.lua", "error('broken')");
  Host& h = load();
  PluginPtr a = plugin("a.lua");
  h.SetEnabled(*a, true);
  h.SetPluginAllowKeys(*a, true);
  h.Step();
  EXPECT_EQ(a->Status().Errors, 1);
  write("b.lua", "");
  h.Load();
  PluginPtr a2 = plugin("a.lua"), b2 = plugin("b.lua");
  EXPECT_NE(a2, a);
  EXPECT_EQ(a2->settings, a->settings);  // the store object carries over
  Status s = a2->Status();
  EXPECT_EQ(s.State, StateOK);
  EXPECT_TRUE(s.Enabled);
  EXPECT_TRUE(s.AllowKeys);
  EXPECT_EQ(s.Errors, 0);
  EXPECT_EQ(s.Err, "");
  EXPECT_EQ(b2->Status().State, StateDisabled);
}

class Pass : public HostFixture {
 protected:
  base::FakeClock clock;
  Options withClock() {
    Options o;
    o.GameClock = &clock;
    o.DeadlineClock = &clock;
    return o;
  }
};

TEST_F(Pass, StartingPluginRotates) {
  for (const char* n : {"a", "b", "c"}) write(std::string(n) + ".lua", "function on_tick() log('ran') end");
  load(withClock());
  enableAll();
  for (int pass = 0; pass < 3; ++pass) {
    host->Step();
    clock.Advance(2s);  // past the log limiter of every plugin
  }
  EXPECT_THAT(lines, ElementsAre("[a.lua] ran", "[b.lua] ran", "[c.lua] ran",  //
                                 "[b.lua] ran", "[c.lua] ran", "[a.lua] ran",  //
                                 "[c.lua] ran", "[a.lua] ran", "[b.lua] ran"));
}

TEST_F(Pass, LogLinesAreLimitedToOneASecondWithTheDroppedCount) {
  write("x.lua", "plugin = {name = 'X'}\nfunction on_tick() for i = 1, 10 do log('line %d', i) end end");
  load(withClock());
  enableAll();
  host->Step();
  clock.Advance(999ms);
  host->Step();
  clock.Advance(1ms);
  host->Step();
  EXPECT_THAT(lines, ElementsAre("[X] line 1", "[X] line 1 (and 19 more since the last report)"));
}

TEST_F(Pass, FormatsLogArguments) {
  write("x.lua", R"(
plugin = {name = "N"}
local calls = {
  function() log("hp %d", 50) end,
  function() log("a", "b") end,
  function() log("x %s", true, 3) end,
  function() log(1, true, 3) end,
  function() log(nil) end,
  function() log({}) end,
  function() log() end,
  function() print(2.5) end,
  function() log("%d", "nope") end,
}
local i = 0
function on_tick() i = i + 1 calls[i]() end)");
  load(withClock());
  enableAll();
  for (int i = 0; i < 9; ++i) {
    host->Step();
    clock.Advance(2s);
  }
  EXPECT_THAT(lines, ElementsAre("[N] hp 50", "[N] a", "[N] x true", "[N] 1  3", "[N] ", "[N] ", "[N] ",
                                 "[N] 2.5",
                                 "[N] [bad format \"%d\": bad argument #2 to '?' (number expected, got string)]"));
}

TEST_F(Pass, ReplacedFormatterThatRaisesGivesTheBadFormatText) {
  write("x.lua", "plugin = {name = 'N'}\nstring.format = function() error('nope', 0) end\n"
                 "function on_tick() log('a\\n%s', 1) end");
  load(withClock());
  enableAll();
  host->Step();
  EXPECT_THAT(lines, ElementsAre("[N] [bad format \"a\\n%s\": nope]"));
  EXPECT_EQ(plugin("x.lua")->Err(), "");
}

TEST_F(Pass, NowIsZeroAtLoadAndFixedWithinAPass) {
  write("x.lua", R"(
plugin = {name = "N"}
seen = tostring(now())
function on_load() seen = seen .. " " .. now() end
function on_tick()
  local a = now()
  for i = 1, 1000 do end
  log("%s %s %s", seen, tostring(a == now()), a)
end)");
  load(withClock());
  enableAll();
  clock.Advance(1500ms);
  host->Step();
  EXPECT_THAT(lines, ElementsAre("[N] 0 0 true 1.5"));
}

TEST_F(Pass, ErrorsAreFoldedAndTheFifthSwitchesThePluginOff) {
  write("x.lua", "function on_tick() draw_nothing() end");
  write("y.lua", "n = 0 function on_tick() n = n + 1 end");
  load(withClock());
  enableAll();
  for (int i = 0; i < 7; ++i) host->Step();
  const std::string err = "x.lua:1: attempt to call global 'draw_nothing' (a nil value)";
  EXPECT_THAT(lines, ElementsAre("plugins: x.lua: " + err,
                                 "plugins: x.lua AUTO-DISABLED after 5 errors. Fix it, then press "
                                 "\"reload\" beside it on the Plugins tab."));
  Status s = plugin("x.lua")->Status();
  EXPECT_EQ(s.State, StateAutoDisabled);
  EXPECT_EQ(s.Errors, 5);
  EXPECT_EQ(s.Err, err);
  lua_getglobal(plugin("y.lua")->L, "n");
  EXPECT_EQ(lua_tonumber(plugin("y.lua")->L, -1), 7);  // the other plugin kept running
}

TEST_F(Pass, RunawayMemoryCostsThePluginErrorsNeverTheHost) {
  write("hog.lua", "t = {}\nfunction on_tick() while true do t[#t + 1] = ('x'):rep(1000000) .. #t end end");
  write("ok.lua", "n = 0 function on_tick() n = n + 1 end");
  Options o;
  o.Budget = 60s;  // so that only the memory limit can stop the loop
  load(o);
  enableAll();
  for (int i = 0; i < 6; ++i) host->Step();
  Status s = plugin("hog.lua")->Status();
  EXPECT_EQ(s.Err, "not enough memory");
  EXPECT_EQ(s.Errors, 5);
  EXPECT_EQ(s.State, StateAutoDisabled);
  std::erase_if(lines, [](const std::string& l) { return l.starts_with("plugins: a pass took"); });
  EXPECT_THAT(lines, ElementsAre("plugins: hog.lua: not enough memory",
                                 "plugins: hog.lua AUTO-DISABLED after 5 errors. Fix it, then press "
                                 "\"reload\" beside it on the Plugins tab."));
  lua_getglobal(plugin("ok.lua")->L, "n");
  EXPECT_EQ(lua_tonumber(plugin("ok.lua")->L, -1), 6);
}

TEST_F(Pass, HostFaultInAnApiCallIsTheCallersError) {
  write("x.lua", "function on_tick()\n  t.boom()\nend");
  load(withClock());
  enableAll();
  PluginPtr p = plugin("x.lua");
  static const ApiReg boom[] = {
      {"boom", [](lua_State*, Plugin&) -> int { throw std::out_of_range("index 7 out of range"); }}};
  Register(p->L, *p, "t", boom);
  host->Step();
  EXPECT_EQ(p->Err(),
            "x.lua:2: internal error in a plugin API call: index 7 out of range — this is a "
            "skylark bug, not this plugin's; please report it with the log");
}

TEST_F(Pass, AMetatableOnTheGlobalsNeverRunsInHostCode) {
  // The host looks up hooks and the manifest; none of those reads may run the plugin's code.
  write("x.lua", "setmetatable(_G, {__index = function(t, k) while true do end end})");
  write("y.lua", "setmetatable(_G, {__index = function(t, k) error('gotcha ' .. k) end})");
  load(withClock());
  enableAll();
  host->Step();
  host->Close();
  for (const char* f : {"x.lua", "y.lua"}) {
    EXPECT_EQ(plugin(f)->Status().Errors, 0) << f;
    EXPECT_EQ(plugin(f)->Status().State, StateOK) << f;
  }
}

TEST_F(Pass, UnloadRunsOnUnloadAndReleasesWhatItHeld) {
  write("x.lua", "function on_unload() log('bye') end");
  testing::recordingSink sink;
  sink.held["x"] = {"w"};
  Options o = withClock();
  o.Input = &sink;
  load(o);
  lines.clear();
  host->Close();
  EXPECT_THAT(lines, ElementsAre("plugins: x.lua shutting down — released held keys [w], buttons []",
                                 "[x.lua] bye"));
  EXPECT_EQ(plugin("x.lua")->L, nullptr);
  host->Close();
  EXPECT_EQ(lines.size(), 2u);
}

}  // namespace
}  // namespace skylark::plugin
