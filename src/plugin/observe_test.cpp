// What an embedder can observe beside the log: every input attempt with its outcome, which plugin
// each message is about, measured durations shown as a placeholder, and overdrawn ticks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/input_fixture_test.h"

namespace skylark::plugin::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;

// A clock that moves on by 1 ms each time it is read, so a deadline passes after a fixed
// number of checks whatever the machine.
class tickingClock : public base::Clock {
 public:
  base::TimePoint Now() const override { return base::TimePoint(now_ += 1ms); }
  void Sleep(base::Duration d) override { now_ += d; }

 private:
  mutable base::Duration now_ = 1h;
};

class Observing : public InputFixture {
 protected:
  Options observed() {
    Options o = options();
    o.Attempt = [this](const InputAttempt& a) {
      std::string line = a.Call + " " + a.Outcome;
      if (!a.Key.empty()) line += " key=" + a.Key;
      if (a.X || a.Y) line += base::Sprintf(" at=%d,%d", a.X, a.Y);
      if (a.Call == "override.begin") {
        line += base::Sprintf(" ms=%d hold=%v suppress=%v steer=%v reason=%q", a.Ms, a.Hold,
                              a.Suppress, a.Steer, a.Reason);
      }
      if (!a.Code.empty()) line += " code=" + a.Code;
      EXPECT_EQ(a.Plugin, "a.lua");
      EXPECT_EQ(a.Why.empty(), a.Code.empty()) << line;
      attempts.push_back(line);
      whys.push_back(a.Why);
    };
    return o;
  }

  std::vector<std::string> attempts, whys;
};

TEST_F(Observing, EveryInputAttemptIsReportedWithItsOutcome) {
  write("a.lua", R"(plugin = { name = "A", keys = {"f1"}, mouse = true,
                              override = { keys = {"w"}, max_ms = 500 } })");
  start(observed());
  grantAll();
  sink.fail["click"] = "the left button is held";
  struct tc {
    const char* code;
    const char* attempt;
  } cases[] = {
      {"keys.tap('F1')", "keys.tap sent key=f1"},
      {"keys.tap('f1')", "keys.tap duplicate key=f1"},
      {"keys.tap('f2')", "keys.tap refused key=f2 code=undeclared"},
      {"mouse.move(3.7, 4)", "mouse.move sent at=3,4"},
      {"mouse.click(1, 2, 'Back')", "mouse.click refused key=back at=1,2 code=button"},
      {"mouse.click(1, 2)", "mouse.click failed key=left at=1,2 code=sink"},
      {"override.begin{ms = 50, hold = {'w'}}",
       "override.begin refused ms=50 hold=[w] suppress=[] steer=false reason=\"\" code=shape"},
      {"override.begin{steer_x = 5}",
       "override.begin refused ms=0 hold=[] suppress=[] steer=false reason=\"\" code=shape"},
      {"override.begin{ms = 50, hold = {'W'}, reason = 'slam', steer_x = 9, steer_y = 10}",
       "override.begin started at=9,10 ms=50 hold=[w] suppress=[] steer=true reason=\"slam\""},
      {"override.begin{ms = 50, suppress = {'w'}, reason = 'again'}",
       "override.begin refused ms=50 hold=[] suppress=[w] steer=false reason=\"again\" code=begin"},
  };
  for (const tc& c : cases) run("a.lua", c.code);
  std::vector<std::string> want;
  for (const tc& c : cases) want.push_back(c.attempt);
  EXPECT_EQ(attempts, want);
  ASSERT_EQ(whys.size(), want.size());
  EXPECT_EQ(whys[2], "\"f2\" is not in this plugin's declared keys {f1}; add it to plugin.keys and reload");
  EXPECT_EQ(whys[5], "the left button is held");
  EXPECT_EQ(whys[9], "an override session is already running (started by a.lua); only one can "
                     "exist at a time");
}

TEST_F(Observing, RefusalsBeforeAnyCheckOfTheRequestAreReported) {
  write("a.lua", "plugin = { keys = {'1'} }");
  start(observed());  // no switch granted
  run("a.lua", "keys.tap('1') mouse.move(1, 1) override.begin{}");
  EXPECT_THAT(attempts, ElementsAre("keys.tap refused key=1 code=master",
                                    "mouse.move refused at=1,1 code=undeclared",
                                    "override.begin refused ms=0 hold=[] suppress=[] steer=false "
                                    "reason=\"\" code=undeclared"));
}

TEST_F(Observing, EachMessageNamesThePluginItIsAbout) {
  write("a.lua", R"(log("top") function on_tick() error("boom") end)");
  write("b.lua", R"(plugin = { override = { keys = {"w"} } }
                    function on_tick() override.begin{ms = 100, hold = {"w"}, reason = "r"} end)");
  std::vector<std::string> about;
  Options o = options();
  o.LogAbout = [&](const std::string& plugin, const std::string& f, const base::Args& a) {
    about.push_back(plugin + "|" + base::Format(f, a));
  };
  start(o);
  EXPECT_THAT(about, Contains("a.lua|[a.lua] top"));
  EXPECT_THAT(about, Contains("|plugins: 2 loaded, 0 failed, from " + dir));
  EXPECT_THAT(about, Contains("b.lua|plugins: b.lua enabled"));
  grantAll();
  about.clear();
  host->Step();
  clock.Advance(150ms);
  host->OverrideFrame();  // the session ends outside any plugin's work: the END line is b's
  host->SetAllowKeys(false);
  EXPECT_THAT(about, ElementsAre(
      "a.lua|plugins: a.lua: a.lua:1: boom",
      "b.lua|plugins: OVERRIDE START by b.lua for 100ms — reason: r; suppressing []",
      "b.lua|plugins: OVERRIDE END (b.lua) — finished, 0 counter-release(s) sent",
      "|plugins: key permission revoked at the master switch"));
  EXPECT_EQ(logAbout::current(), "");  // every scope closed
  EXPECT_TRUE(lines.empty());          // LogAbout replaces Log
}

TEST_F(Observing, MeasuredDurationsShowAsThePlaceholder) {
  write("x.lua", "function on_tick() while true do end end");
  tickingClock deadlines;
  Options o = options();
  o.DeadlineClock = &deadlines;
  o.MeasuredPlaceholder = "?ms";
  start(o);
  host->Step();
  EXPECT_EQ(plugin("x.lua")->Err(),
            "on_tick ran longer than its ?ms budget and was stopped for this tick (the overlay "
            "keeps running; repeated errors switch the plugin off)");
  EXPECT_THAT(lines, Contains("plugins: a pass took ?ms against a 50ms tick — x.lua used ?ms"));
}

TEST_F(Observing, TicksThatDrawPastTheOpLimitAreCounted) {
  write("x.lua", R"(local n = 0
    function on_tick() n = n + 1 for i = 1, (n == 2 and 10 or 2001) do draw.text(0, 0, "t") end end)");
  start();
  for (int i = 0; i < 3; ++i) host->Step();
  EXPECT_EQ(plugin("x.lua")->Status().Overdraws, 2);
  host->Load();  // a reload counts afresh
  EXPECT_EQ(plugin("x.lua")->Status().Overdraws, 0);
}

}  // namespace
}  // namespace skylark::plugin::testing
