// The one conversion from a double to an integer type. Every place where a number that came from
// outside (a plugin argument, a flag, a fixture, a computed position) becomes an integer goes
// through here, so that NaN, the infinities and huge values have a defined answer instead of
// undefined behaviour: the fraction is dropped (toward zero), NaN gives 0, and anything beyond the
// type's range gives its nearest end.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace skylark::base {

template <std::integral Int>
constexpr Int Saturate(double v) {
  if (v != v) return 0;  // NaN
  // The type's ends as doubles. The upper one is rounded up to a power of two for 64-bit types,
  // so a value at or past it is out of range.
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (v <= lo) return std::numeric_limits<Int>::min();
  if (v >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);  // in range: truncates toward zero
}

// Saturate after rounding half away from zero.
template <std::integral Int>
Int SaturateRound(double v) {
  return Saturate<Int>(std::round(v));
}

// Saturate after rounding down (toward negative infinity).
template <std::integral Int>
Int SaturateFloor(double v) {
  return Saturate<Int>(std::floor(v));
}

}  // namespace skylark::base
