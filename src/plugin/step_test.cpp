#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "plugin/api.h"
#include "plugin/host.h"
#include "plugin/host_fixture_test.h"

namespace skylark::plugin {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::HostFixture;
using testing::recordingSink;
using testing::scriptedGame;

class Snapshot : public HostFixture {
 protected:
  base::FakeClock clock;
  scriptedGame game;
  Host& make(Options o = {}) {
    o.GameClock = &clock;
    o.DeadlineClock = &clock;
    o.State = &game;
    return load(o);
  }
};

TEST_F(Snapshot, AreaChangesOnlyBetweenTwoNonZeroAreas) {
  Host& h = make();
  struct tc {
    std::uint64_t area;
    bool changed;
  } seq[] = {{7, false}, {0, false}, {0, false}, {9, true}, {0, false}, {9, false}, {7, true}};
  for (const tc& c : seq) {
    game.area = c.area;
    h.Step();
    EXPECT_EQ(h.snapshot()->AreaChanged, c.changed) << c.area;
  }
}

TEST_F(Snapshot, SheetAndBeltAreReadAtTheirIntervalsAndKeepTheLastGoodRead) {
  Host& h = make();
  h.Step();  // first pass reads both
  EXPECT_EQ(game.statsReads, 1);
  EXPECT_FALSE(h.snapshot()->StatsOK);
  game.statsOK = true;
  clock.Advance(2s);  // not more than 2 s: no read
  h.Step();
  EXPECT_EQ(game.statsReads, 1);
  EXPECT_EQ(game.flaskReads, 2);
  clock.Advance(1ms);
  h.Step();
  EXPECT_EQ(game.statsReads, 2);
  EXPECT_TRUE(h.snapshot()->StatsOK);
  EXPECT_TRUE(h.snapshot()->Stats.Fresh);
  EXPECT_EQ(h.snapshot()->Stats.Armour, 2);
  game.statsOK = false;
  game.beltOK = false;
  clock.Advance(3s);
  h.Step();
  EXPECT_EQ(game.statsReads, 3);
  EXPECT_TRUE(h.snapshot()->StatsOK);  // a failed read keeps the old sheet
  EXPECT_FALSE(h.snapshot()->Stats.Fresh);
  EXPECT_EQ(h.snapshot()->Stats.Armour, 2);
  EXPECT_EQ(game.flaskReads, 3);
  EXPECT_EQ(h.snapshot()->Flasks.size(), 2u);  // the last good belt, from the second read
  h.Step();  // within 500 ms: the belt is not read again
  EXPECT_EQ(game.flaskReads, 3);
}

TEST_F(Snapshot, LosingFocusReleasesEverythingOnce) {
  recordingSink sink;
  bool focused = true;
  Options o;
  o.Input = &sink;
  o.Focused = [&] { return focused; };
  Host& h = make(o);
  lines.clear();
  h.Step();
  focused = false;
  h.Step();
  h.Step();
  EXPECT_EQ(sink.releaseAll, 1);
  EXPECT_THAT(lines, ElementsAre("plugins: game lost focus — every plugin-held key and button was released"));
}

TEST_F(Snapshot, UptimeGrowsAndAPassWithoutPluginsStillRefreshes) {
  Host& h = make();
  clock.Advance(250ms);
  h.Step();
  EXPECT_EQ(h.snapshot()->Uptime, 250ms);
  EXPECT_TRUE(h.snapshot()->PosOK);
}

TEST_F(Snapshot, PluginsBeyondTheBudgetAreSkippedAndTheRotationMovesOn) {
  // Each plugin burns 47 ms of the fake clock, through a test function installed in its state.
  write("a.lua", "function on_tick() t.burn(47) log('a ran') end");
  write("b.lua", "function on_tick() t.burn(47) log('b ran') end");
  Host& h = make();
  enableAll();
  static const ApiReg burn[] = {{"burn", [](lua_State* L, Plugin& p) {
                                    auto& clock = dynamic_cast<base::FakeClock&>(p.host().deadlineClock());
                                    clock.Advance(std::chrono::milliseconds(luaL_checkinteger(L, 1)));
                                    return 0;
                                  }}};
  for (const PluginPtr& p : h.Plugins()) Register(p->L, *p, "t", burn);
  h.Step();
  clock.Advance(2s);
  h.Step();
  EXPECT_THAT(lines,
              ElementsAre("[a.lua] a ran",
                          "plugins: the 50ms pass budget ran out — skipped this tick: b.lua (the "
                          "starting plugin rotates, so nothing is starved for long)",
                          "[b.lua] b ran",
                          "plugins: the 50ms pass budget ran out — skipped this tick: a.lua (the "
                          "starting plugin rotates, so nothing is starved for long)"));
}

}  // namespace
}  // namespace skylark::plugin
