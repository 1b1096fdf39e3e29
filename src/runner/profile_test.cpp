/*
 * Tests the profile's text forms on fixed data: the order of folded stacks, the two ranked lists
 * with recursion counted once, the summaries for no samples and lost samples, the cap on listed
 * functions, and the flag checks. made() builds a profile of 12 samples over five stacks, plus six
 * hook calls of which three are on_tick.
 */
#include "runner/profile.h"

#include <gtest/gtest.h>

namespace larkbench {
namespace {

using namespace std::chrono_literals;

sandbox::profileData made() {
  sandbox::profileData p;
  p.intervalMs = 2;
  // walk recurses: its total counts each sample once.
  p.stacks = {{"on_tick (x.lua:9);walk (x.lua:3);walk (x.lua:3)", 6},
              {"on_tick (x.lua:9);walk (x.lua:3)", 2},
              {"on_tick (x.lua:9);[draw.line]", 1},
              {"on_tick (x.lua:9)", 1},
              {"main chunk (x.lua:0)", 2}};
  // 12 = 6 + 2 + 1 + 1 + 2, the sum of the stack counts. The list percentages are shares of this
  // figure.
  p.samples = 12;
  // The three on_tick calls take 3ms, 1.5ms and 7ms, giving the median 3ms and worst 7ms expected
  // below.
  p.calls = {{"main chunk", 1ms, 2}, {"on_load", 10us, 0}, {"on_tick", 3ms, 4},
             {"on_tick", 1500us, 2}, {"on_tick", 7ms, 4}, {"on_unload", 5us, 0}};
  return p;
}

TEST(Profile, FoldedTextIsOneLinePerStackInByteOrder) {
  EXPECT_EQ(FoldedText(made()),
            "main chunk (x.lua:0) 2\n"
            "on_tick (x.lua:9) 1\n"
            "on_tick (x.lua:9);[draw.line] 1\n"
            "on_tick (x.lua:9);walk (x.lua:3) 2\n"
            "on_tick (x.lua:9);walk (x.lua:3);walk (x.lua:3) 6\n");
  // An empty profile has no stacks, so no lines.
  EXPECT_EQ(FoldedText({}), "");
}

// walk: self 6 + 2 = 8 of 12 = 66.7%, and total also 8, because the recursive stack counts once.
// on_tick is a leaf only once (1, 8.3%) but is in stacks totalling 10 (83.3%).
TEST(Profile, SummaryListsTheHottestFunctionsAndTheTickTimes) {
  EXPECT_EQ(ProfileSummary(made(), "x.lua", "folded stacks written to p.folded"),
            "\nprofile: 12 samples of x.lua's hooks, one every 2ms while they ran; folded stacks "
            "written to p.folded\n"
            "profile: hottest by self time\n"
            "profile:    self   total  function\n"
            "profile:   66.7%   66.7%  walk (x.lua:3)\n"
            "profile:   16.7%   16.7%  main chunk (x.lua:0)\n"
            "profile:    8.3%    8.3%  [draw.line]\n"
            "profile:    8.3%   83.3%  on_tick (x.lua:9)\n"
            "profile: hottest by total time\n"
            "profile:   total    self  function\n"
            "profile:   83.3%    8.3%  on_tick (x.lua:9)\n"
            "profile:   66.7%   66.7%  walk (x.lua:3)\n"
            "profile:   16.7%   16.7%  main chunk (x.lua:0)\n"
            "profile:    8.3%    8.3%  [draw.line]\n"
            "profile: on_tick per tick: median 3ms, worst 7ms over 3 ticks\n");
}

TEST(Profile, SummaryOfNoSamplesAndOfLostOnes) {
  // Only lost is set. The expected text shows a default-constructed profile prints 0 samples and
  // an interval of 1ms.
  sandbox::profileData p;
  p.lost = 3;
  EXPECT_EQ(ProfileSummary(p, "x.lua", "flame graph drawn to p.png"),
            "\nprofile: 0 samples of x.lua's hooks, one every 1ms while they ran; flame graph "
            "drawn to p.png\n"
            "profile: 3 more samples were lost: there was no memory to record them\n"
            "profile: no samples: the hooks ran for less than 1ms in all\n");
}

// Each list names at most profileListed functions, the hottest first.
TEST(Profile, SummaryListsAreShort) {
  sandbox::profileData p;
  // f100 to f119 get counts 1 to 20. The eight hottest are f119 down to f112, so f112 is listed
  // and f111, the ninth, is not.
  for (int i = 0; i < 20; ++i) {
    p.stacks["f" + std::to_string(100 + i) + " (x.lua:1)"] = i + 1;
    p.samples += i + 1;
  }
  const std::string s = ProfileSummary(p, "x.lua", "");
  EXPECT_NE(s.find("f119 (x.lua:1)"), std::string::npos);
  EXPECT_NE(s.find("f112 (x.lua:1)"), std::string::npos);
  EXPECT_EQ(s.find("f111 (x.lua:1)"), std::string::npos);
}

TEST(Profile, FlagsThatDoNotFit) {
  const struct {
    std::string profile, png;
    int interval;
    const char* complaint;  // nullptr: none
  } cases[] = {
      {"p.folded", "", 1, nullptr},
      {"", "p.png", 1000, nullptr},
      {"", "", 1, nullptr},
      {"p.folded", "", 0, "--profile-interval 0 is outside 1 to 1000 milliseconds\n"},
      {"p.folded", "", 1001, "--profile-interval 1001 is outside 1 to 1000 milliseconds\n"},
      {"", "", 5, "--profile-interval needs --profile FILE or --profile-png FILE\n"},
  };
  // The case with no files and interval 1 passes. Since the check refuses only an interval that
  // differs from the default without a file, that case shows 1 is the default.
  for (const auto& c : cases) {
    Flags f;
    f.profile = c.profile;
    f.profilePng = c.png;
    f.profileInterval = c.interval;
    std::optional<std::string> got = profileFlagsError(f);
    if (c.complaint) {
      EXPECT_EQ(got.value_or("none"), c.complaint);
    } else {
      EXPECT_EQ(got, std::nullopt) << *got;
    }
  }
}

}  // namespace
}  // namespace larkbench
