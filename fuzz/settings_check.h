// What the two settings targets share: the declaration types, the doubles worth trying, and the
// checks that a value is sound for its declaration and survives its text form.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "check.h"
#include "inject/keys.h"
#include "plugin/settings.h"

namespace skylark::fuzz {

namespace plugin = skylark::plugin;
using plugin::Setting;
using plugin::Value;

inline const char* const types[] = {"number", "int", "bool", "color", "choice", "key", "string", ""};

inline constexpr double specials[] = {
    0.0, -0.0, 0.5, -0.5, 1, 2.5, -2.5, 5, 10, 100, 0.0004, 0.0005, 1e15, 1e300, -1e300,
    std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
    std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
    9223372036854775807.0, -9223372036854775808.0, 4503599627370496.5,
};

inline double anyDouble(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return in.PickValueInArray(specials);
  const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

inline bool isLower(std::string_view s) {
  for (char c : s) {
    if (c >= 'A' && c <= 'Z') return false;
  }
  return true;
}

// The value is sound for its declaration, and nothing but its type's field is set.
inline void checkSound(const Setting& s, const Value& v) {
  LARK_CHECK(v.Type == s.Type, "a %s value for a %s setting", v.Type.c_str(), s.Type.c_str());
  const bool num = v.Type == plugin::TypeNumber || v.Type == plugin::TypeInt;
  LARK_CHECK(num || v.Num == 0, "Num set for %s", v.Type.c_str());
  LARK_CHECK(v.Type == plugin::TypeBool || !v.Bool, "Bool set for %s", v.Type.c_str());
  LARK_CHECK(v.Type == plugin::TypeColor || v.Colour == 0, "Colour set for %s", v.Type.c_str());
  LARK_CHECK(v.Type == plugin::TypeChoice || v.Type == plugin::TypeKey || v.Choice.empty(),
             "Choice set for %s", v.Type.c_str());
  if (v.Type == plugin::TypeNumber) {
    LARK_CHECK(std::isfinite(v.Num), "a number that is not finite");
    if (s.Min < s.Max) LARK_CHECK(v.Num >= s.Min && v.Num <= s.Max, "a number outside its range");
  } else if (v.Type == plugin::TypeInt) {
    LARK_CHECK(v.Num == std::trunc(v.Num) && v.Num >= -9223372036854775808.0 &&
                   v.Num <= 9223372036854775807.0,
               "an int that is not a whole 64-bit number: %.17g", v.Num);
  } else if (v.Type == plugin::TypeColor) {
    LARK_CHECK(v.Colour <= 0xFFFFFF, "a colour with alpha");
  } else if (v.Type == plugin::TypeChoice) {
    LARK_CHECK(std::find(s.Choices.begin(), s.Choices.end(), v.Choice) != s.Choices.end(),
               "a choice that is not one of the choices");
  } else if (v.Type == plugin::TypeKey) {
    LARK_CHECK(isLower(v.Choice) && skylark::inject::KeyCode(v.Choice).second, "an unknown key");
  }
}

// b is a as String shows it: the same value, a number to three decimals.
inline bool sameShown(const Value& a, const Value& b) {
  if (a.Type == plugin::TypeNumber) return b.Type == a.Type && b.String() == a.String();
  return a == b;
}

}  // namespace skylark::fuzz
