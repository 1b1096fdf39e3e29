#include "runner/watch.h"

#include <gtest/gtest.h>

#include "base/format.h"
#include "runner/run.h"

namespace larkbench {
namespace {

using std::chrono::milliseconds;
using Kind = WatchEvent::Kind;

// A world that delivers scripted events at scripted times on a fake clock and logs what the
// loop does to it, each entry stamped with the time since the start.
class scriptedWorld : public WatchWorld {
 public:
  struct step {
    int ms;
    std::vector<WatchEvent> events;
  };
  scriptedWorld(base::FakeClock& clock, std::vector<step> steps)
      : clock_(clock), start_(clock.Now()), steps_(std::move(steps)) {}

  std::vector<WatchEvent> Wait(std::optional<base::TimePoint> deadline) override {
    if (next_ < steps_.size()) {
      base::TimePoint when = start_ + milliseconds(steps_[next_].ms);
      if (!deadline || when <= *deadline) {
        advanceTo(when);
        return steps_[next_++].events;
      }
    }
    if (deadline) {
      advanceTo(*deadline);
      return {};
    }
    return {{Kind::interrupted}};  // the script is over: Ctrl-C
  }
  base::MaybeError Start() override {
    log("start");
    if (failStarts > 0) {
      --failStarts;
      return base::MakeError("no such file");
    }
    return std::nullopt;
  }
  void Stop() override { log("stop"); }
  void Clear() override { log("clear"); }
  void Say(const std::string& line) override { log(line); }

  int failStarts = 0;
  std::vector<std::string> got;

 private:
  void advanceTo(base::TimePoint t) {
    if (t > clock_.Now()) clock_.Advance(t - clock_.Now());
  }
  void log(const std::string& what) {
    auto ms = std::chrono::duration_cast<milliseconds>(clock_.Now() - start_).count();
    got.push_back(base::Sprintf("%d %s", ms, what));
  }

  base::FakeClock& clock_;
  base::TimePoint start_;
  std::vector<step> steps_;
  std::size_t next_ = 0;
};

WatchEvent changed(const char* name) { return {Kind::changed, name}; }
WatchEvent ended(int status) { return {Kind::runEnded, "", status}; }

std::string endedLine(int ms, int run, int status) {
  return base::Sprintf("%d larkbench --watch: run %d ended with status %d; watching plugins for "
                       "changes to its .lua files (Ctrl-C ends the watch)",
                       ms, run, status);
}

TEST(WatchLoop, TwoChangesInOneBurstRerunOnce) {
  base::FakeClock clock;
  scriptedWorld world(clock, {{5, {ended(0)}},
                              {100, {changed("a.lua")}},
                              {180, {changed("a.lua"), changed("b.LUA")}},
                              {400, {ended(1)}}});
  EXPECT_EQ(WatchLoop(world, clock, "plugins"), exitRun);
  const std::vector<std::string> want = {
      "0 start",
      endedLine(5, 1, 0),
      // Quiet for 150 ms after the burst's last change.
      "330 clear",
      "330 start",
      // A failing run does not end the watch.
      endedLine(400, 2, 1),
      "400 larkbench --watch: stopped",
  };
  EXPECT_EQ(world.got, want);
}

TEST(WatchLoop, OnlyPluginFilesCountAndLostChangesCountAsAny) {
  base::FakeClock clock;
  scriptedWorld world(clock, {{5, {ended(0)}},
                              {100, {changed("notes.txt"), changed("x.lua~"), changed("lua")}},
                              {1000, {changed("")}},
                              {2000, {ended(0)}}});
  WatchLoop(world, clock, "plugins");
  const std::vector<std::string> want = {
      "0 start",       endedLine(5, 1, 0),           "1150 clear",
      "1150 start",    endedLine(2000, 2, 0),        "2000 larkbench --watch: stopped",
  };
  EXPECT_EQ(world.got, want);
}

TEST(WatchLoop, AStreamOfChangesRerunsAtTheLongestBurst) {
  base::FakeClock clock;
  std::vector<scriptedWorld::step> steps = {{5, {ended(0)}}};
  for (int ms = 100; ms <= 1500; ms += 100) steps.push_back({ms, {changed("a.lua")}});
  steps.push_back({3000, {ended(0)}});
  scriptedWorld world(clock, steps);
  WatchLoop(world, clock, "plugins");
  // The burst from 100 ms is cut at 1100 ms; the next, from 1200 ms, is over 150 ms after its
  // last change, while run 2 is still going, so that run is stopped first.
  const std::vector<std::string> want = {
      "0 start",   endedLine(5, 1, 0), "1100 clear", "1100 start", "1650 stop",
      "1650 clear", "1650 start",      endedLine(3000, 3, 0), "3000 larkbench --watch: stopped",
  };
  EXPECT_EQ(world.got, want);
}

TEST(WatchLoop, ARunThatCannotStartIsReportedAndTheWatchGoesOn) {
  base::FakeClock clock;
  scriptedWorld world(clock, {{100, {changed("a.lua")}}, {500, {ended(0)}}});
  world.failStarts = 1;
  WatchLoop(world, clock, "plugins");
  const std::vector<std::string> want = {
      "0 start",
      "0 larkbench --watch: run 1 could not start: no such file; watching plugins for changes to "
      "its .lua files (Ctrl-C ends the watch)",
      "250 clear",
      "250 start",
      endedLine(500, 2, 0),
      "500 larkbench --watch: stopped",
  };
  EXPECT_EQ(world.got, want);
}

TEST(WatchLoop, InterruptsAndAGoneFolderStopTheRunThatIsGoing) {
  base::FakeClock clock;
  scriptedWorld interrupted(clock, {{50, {{Kind::interrupted}}}});
  EXPECT_EQ(WatchLoop(interrupted, clock, "plugins"), exitRun);
  EXPECT_EQ(interrupted.got, (std::vector<std::string>{"0 start", "50 stop",
                                                      "50 larkbench --watch: stopped"}));

  scriptedWorld gone(clock, {{5, {ended(0)}}, {50, {changed("a.lua"), {Kind::folderGone}}}});
  EXPECT_EQ(WatchLoop(gone, clock, "plugins"), exitLoadFailure);
  EXPECT_EQ(gone.got, (std::vector<std::string>{
                          "0 start", endedLine(5, 1, 0),
                          "50 larkbench --watch: plugins is gone, so there is nothing left to "
                          "watch"}));
}

TEST(Watch, PluginNamesAndConflicts) {
  EXPECT_TRUE(isPluginName("a.lua"));
  EXPECT_TRUE(isPluginName("A.LUA"));
  EXPECT_TRUE(isPluginName(".lua"));
  EXPECT_FALSE(isPluginName("lua"));
  EXPECT_FALSE(isPluginName("a.lua.swp"));
  EXPECT_FALSE(isPluginName("a.luac"));

  EXPECT_EQ(watchConflict(false, true, true), std::nullopt);
  EXPECT_EQ(watchConflict(true, false, false), std::nullopt);
  EXPECT_EQ(watchConflict(true, true, false),
            "--watch cannot be used with --expect: a watch reruns until Ctrl-C, so there is no "
            "single run to check\n");
  EXPECT_EQ(watchConflict(true, false, true),
            "--watch cannot be used with --strict: a watch reruns until Ctrl-C, so there is no "
            "single run to check\n");
}

}  // namespace
}  // namespace larkbench
