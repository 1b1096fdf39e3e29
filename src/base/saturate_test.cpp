#include "base/saturate.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace skylark::base {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Saturate, Int32) {
  struct {
    double in;
    std::int32_t want;
  } cases[] = {
      {0, 0},
      {-0.0, 0},
      {1.9, 1},
      {-1.9, -1},
      {nan, 0},
      {inf, INT32_MAX},
      {-inf, INT32_MIN},
      {1e300, INT32_MAX},
      {-1e300, INT32_MIN},
      {2147483647.0, INT32_MAX},
      {2147483647.5, INT32_MAX},
      {2147483648.0, INT32_MAX},
      {-2147483648.0, INT32_MIN},
      {-2147483648.9, INT32_MIN},
      {1e-300, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Saturate<std::int32_t>(c.in), c.want) << c.in;
}

TEST(Saturate, Int64AndUnsigned) {
  EXPECT_EQ(Saturate<std::int64_t>(9.3e18), INT64_MAX);
  EXPECT_EQ(Saturate<std::int64_t>(-9.3e18), INT64_MIN);
  // 2^63 is exactly the double nearest INT64_MAX: it is out of range.
  EXPECT_EQ(Saturate<std::int64_t>(9223372036854775808.0), INT64_MAX);
  EXPECT_EQ(Saturate<std::int64_t>(9223372036854774784.0), 9223372036854774784LL);
  EXPECT_EQ(Saturate<std::int64_t>(nan), 0);
  EXPECT_EQ(Saturate<std::uint32_t>(-5), 0u);
  EXPECT_EQ(Saturate<std::uint32_t>(5e9), UINT32_MAX);
  EXPECT_EQ(Saturate<std::uint64_t>(-inf), 0u);
}

TEST(Saturate, RoundingForms) {
  EXPECT_EQ(SaturateRound<int>(2.5), 3);
  EXPECT_EQ(SaturateRound<int>(-2.5), -3);
  EXPECT_EQ(SaturateRound<int>(nan), 0);
  EXPECT_EQ(SaturateFloor<int>(-0.5), -1);
  EXPECT_EQ(SaturateFloor<int>(-inf), INT32_MIN);
  EXPECT_EQ(SaturateFloor<std::int64_t>(-6.5), -7);
}

}  // namespace
}  // namespace skylark::base
