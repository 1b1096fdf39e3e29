// The run loop's use of time: under --virtual-time the game clock moves one tick per pass and
// the runner never sleeps, whatever the override engine's cooldown asks for.
#include "runner/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/format.h"
#include "runner/capture_test.h"

namespace larkbench {
namespace {

using namespace std::chrono_literals;

// The real time, with every sleep counted instead of slept.
class countingClock : public base::Clock {
 public:
  base::TimePoint Now() const override { return base::RealClock().Now(); }
  void Sleep(base::Duration d) override {
    ++sleeps;
    slept += d;
  }
  int sleeps = 0;
  base::Duration slept{0};
};

class RunLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/larkbench-run-XXXXXX";
    dir = mkdtemp(tmpl);
    // Asks for a 100 ms session on every tick; the engine grants one, then makes it wait out
    // its 3 s cooldown.
    std::ofstream(dir + "/x.lua") << R"(plugin = {override = {keys = {"w"}}}
function on_tick() override.begin({ms = 100, hold = {"w"}, reason = "dodge"}) end)";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  int run(std::vector<std::string> args) {
    args.push_back(dir + "/x.lua");
    return larkbench::Run(args, c.out, wall);
  }
  // The summary line that starts with prefix.
  std::string line(const std::string& prefix) {
    const std::string& text = c.str();
    std::size_t at = text.find("\n" + prefix);
    if (at == std::string::npos) return "";
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
  }

  std::string dir;
  countingClock wall;
  testing::capturedOutput c;
};

TEST_F(RunLoop, VirtualTimeNeverSleepsAndKeepsTheCooldown) {
  ASSERT_EQ(run({"--virtual-time", "--allow-override", "--allow-keys", "--quiet", "--ticks",
                 "10000"}),
            exitRun);
  EXPECT_EQ(wall.sleeps, 0);
  // A session every 63 ticks: it ends at the frame two ticks after it began (at 150 ms of game
  // time), and the next may begin 3 s of game time later.
  EXPECT_EQ(line("override: "), "override: 159 hold(s), 0 counter-release(s) — see the OVERRIDE "
                                "lines above");
}

TEST_F(RunLoop, OverrideWithoutVirtualTimeSleepsEveryTickButTheFirst) {
  ASSERT_EQ(run({"--allow-override", "--quiet", "--ticks", "4"}), exitRun);
  EXPECT_EQ(wall.sleeps, 3);
  EXPECT_EQ(wall.slept, 150ms);
}

TEST_F(RunLoop, RealtimeWithVirtualTimeIsAUsageError) {
  EXPECT_EQ(run({"--virtual-time", "--realtime"}), exitUsage);
  EXPECT_EQ(run({"--virtual-time", "--realtime=false", "--ticks", "1"}), exitRun);
  EXPECT_EQ(wall.sleeps, 0);
}

}  // namespace
}  // namespace larkbench
