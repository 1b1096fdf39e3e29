// The one formatter behind every quoted format of the system: host log lines, runner lines and
// Lua error texts. Verbs: %s %d %v %q %X %06X %08X %.0f %.1f %.2f (any precision), %-Ns (left
// aligned, padded with blanks to N), %w and %%.
//
//  %s  a text unchanged (an error prints its message)
//  %d  a whole number
//  %v  a value's natural form: a list as "[a b c]", a bool as true/false, an error as its message,
//      a duration in the compact unit form, a float in its shortest round-trip form
//  %q  a text double-quoted with backslash escapes (see Quote)
//  %X  upper-case hexadecimal; %06X / %08X zero-padded to 6 / 8 digits
//  %.Nf fixed point with N decimals, rounded to nearest with ties to even
//  %w  the message of a wrapped error (Errorf keeps the error itself as the cause)
//
// A verb given a value of the wrong kind prints "%!d(string=abc)"; a verb with no value left
// prints "%!d(MISSING)"; values left over are appended as "%!(EXTRA string=abc, ...)".
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"

namespace skylark::base {

using Duration = std::chrono::nanoseconds;

// One value handed to Format.
class Arg {
 public:
  using Value = std::variant<std::string, std::int64_t, std::uint64_t, double, bool,
                             std::vector<std::string>, Error, Duration>;

  Arg(const char* s) : v_(std::string(s)) {}
  Arg(std::string s) : v_(std::move(s)) {}
  Arg(std::string_view s) : v_(std::string(s)) {}
  Arg(bool b) : v_(b) {}
  template <std::signed_integral T>
    requires(!std::same_as<T, bool>)
  Arg(T n) : v_(static_cast<std::int64_t>(n)) {}
  template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
  Arg(T n) : v_(static_cast<std::uint64_t>(n)) {}
  Arg(double d) : v_(d) {}
  Arg(float f) : v_(static_cast<double>(f)) {}
  Arg(std::vector<std::string> list) : v_(std::move(list)) {}
  Arg(Error e) : v_(std::move(e)) {}
  template <class Rep, class Period>
  Arg(std::chrono::duration<Rep, Period> d) : v_(std::chrono::duration_cast<Duration>(d)) {}

  const Value& value() const { return v_; }

 private:
  Value v_;
};

using Args = std::vector<Arg>;

// Formats `format` with `args`.
std::string Format(std::string_view format, const Args& args);

template <class... T>
std::string Sprintf(std::string_view format, T&&... args) {
  return Format(format, Args{Arg(std::forward<T>(args))...});
}

// An Error whose message is Format(format, args); the first Error value consumed by a %w verb
// becomes its cause.
Error Errorf(std::string_view format, const Args& args);

template <class... T>
Error MakeError(std::string_view format, T&&... args) {
  return Errorf(format, Args{Arg(std::forward<T>(args))...});
}

// The %v form of one value.
std::string ValueText(const Arg& a);

// The shortest text that reads back as the same double ("0.05", "1e+21", "NaN", "+Inf").
std::string FloatText(double d);

}  // namespace skylark::base
