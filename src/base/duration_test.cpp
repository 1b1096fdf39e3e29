#include "base/duration.h"

#include <gtest/gtest.h>

#include <limits>

namespace skylark::base {
namespace {

using namespace std::chrono_literals;

TEST(FormatDuration, CompactUnits) {
  struct {
    Duration in;
    const char* want;
  } cases[] = {
      {0ns, "0s"},
      {1ns, "1ns"},
      {999ns, "999ns"},
      {1500ns, "1.5µs"},
      {250us, "250µs"},
      {1ms, "1ms"},
      {1500us, "1.5ms"},
      {1001us, "1.001ms"},
      {50ms, "50ms"},
      {999999999ns, "999.999999ms"},
      {1s, "1s"},
      {1500ms, "1.5s"},
      {1s + 1ns, "1.000000001s"},
      {59s, "59s"},
      {60s, "1m0s"},
      {150s, "2m30s"},
      {3600s, "1h0m0s"},
      {3661500ms, "1h1m1.5s"},
      {100h, "100h0m0s"},
      {-1ns, "-1ns"},
      {-250us, "-250µs"},
      {-1500ms, "-1.5s"},
      {-150s, "-2m30s"},
      {Duration(std::numeric_limits<Duration::rep>::max()), "2562047h47m16.854775807s"},
      {Duration(std::numeric_limits<Duration::rep>::min()), "-2562047h47m16.854775808s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDuration(c.in), c.want) << c.want;
  }
}

TEST(RoundDuration, NearestWithHalvesAwayFromZero) {
  constexpr auto maxD = Duration(std::numeric_limits<Duration::rep>::max());
  constexpr auto minD = Duration(std::numeric_limits<Duration::rep>::min());
  struct {
    Duration in, unit, want;
  } cases[] = {
      {1234567ns, 1ms, 1ms},
      {1499us, 1ms, 1ms},
      {1500us, 1ms, 2ms},
      {-1499us, 1ms, -1ms},
      {-1500us, 1ms, -2ms},
      {2ms, 1ms, 2ms},
      {0ns, 1ms, 0ns},
      {1234567ns, 0ns, 1234567ns},   // no unit: unchanged
      {1234567ns, -1ms, 1234567ns},  // negative unit: unchanged
      {7ns, 3ns, 6ns},
      {8ns, 3ns, 9ns},
      {maxD, 1s, maxD},  // rounding up would overflow
      {minD, 1s, minD},
      {maxD - 1h, 1h, Duration(9223369200000000000)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundDuration(c.in, c.unit), c.want)
        << c.in.count() << " by " << c.unit.count();
  }
}

}  // namespace
}  // namespace skylark::base
