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

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/chrono.h"
#include "base/error.h"

namespace skylark::base {

using Duration = std::chrono::nanoseconds;

// One value handed to Format. Texts, lists and errors passed as lvalues (and every const char*
// and string_view) are borrowed, not copied: an Arg must not outlive what it was made from,
// which holds for the usual use, a Sprintf or MakeError call or a braced Args list handed
// straight to a function. Temporaries (a std::string, list or Error rvalue) are kept alive by
// the Arg itself.
class Arg {
 public:
  using Value = std::variant<std::string_view, std::int64_t, std::uint64_t, double, bool,
                             const std::vector<std::string>*, const Error*, Duration>;

  Arg(const char* s) : v_(std::string_view(s)) {}
  Arg(std::string_view s) : v_(s) {}
  Arg(const std::string& s) : v_(std::string_view(s)) {}
  Arg(std::string&& s) {
    auto kept = std::make_shared<const std::string>(std::move(s));
    v_ = std::string_view(*kept);
    keep_ = std::move(kept);
  }
  Arg(bool b) : v_(b) {}
  template <std::signed_integral T>
    requires(!std::same_as<T, bool>)
  Arg(T n) : v_(static_cast<std::int64_t>(n)) {}
  template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
  Arg(T n) : v_(static_cast<std::uint64_t>(n)) {}
  Arg(double d) : v_(d) {}
  Arg(float f) : v_(static_cast<double>(f)) {}
  Arg(const std::vector<std::string>& list) : v_(&list) {}
  Arg(std::vector<std::string>&& list) {
    auto kept = std::make_shared<const std::vector<std::string>>(std::move(list));
    v_ = kept.get();
    keep_ = std::move(kept);
  }
  Arg(const Error& e) : v_(&e) {}
  Arg(Error&& e) {
    auto kept = std::make_shared<const Error>(std::move(e));
    v_ = kept.get();
    keep_ = std::move(kept);
  }
  template <class Rep, class Period>
  Arg(std::chrono::duration<Rep, Period> d) : v_(std::chrono::duration_cast<Duration>(d)) {}

  const Value& value() const { return v_; }

 private:
  Value v_;
  std::shared_ptr<const void> keep_;  // a temporary the value points into
};

using Args = std::vector<Arg>;

// Formats `format` with `args`.
std::string Format(std::string_view format, std::span<const Arg> args);
inline std::string Format(std::string_view format, const Args& args) {
  return Format(format, std::span<const Arg>(args));
}
// Appends the formatted text to out.
void AppendFormat(std::string& out, std::string_view format, std::span<const Arg> args);

template <class... T>
std::string Sprintf(std::string_view format, T&&... args) {
  if constexpr (sizeof...(T) == 0) {
    return Format(format, std::span<const Arg>());
  } else {
    const Arg values[] = {Arg(std::forward<T>(args))...};
    return Format(format, std::span<const Arg>(values));
  }
}

// Sprintf appending to out, with no allocation beyond out's own growth.
template <class... T>
void Appendf(std::string& out, std::string_view format, T&&... args) {
  if constexpr (sizeof...(T) == 0) {
    AppendFormat(out, format, std::span<const Arg>());
  } else {
    const Arg values[] = {Arg(std::forward<T>(args))...};
    AppendFormat(out, format, std::span<const Arg>(values));
  }
}

// An Error whose message is Format(format, args); the first Error value consumed by a %w verb
// becomes its cause.
Error Errorf(std::string_view format, std::span<const Arg> args);
inline Error Errorf(std::string_view format, const Args& args) {
  return Errorf(format, std::span<const Arg>(args));
}

template <class... T>
Error MakeError(std::string_view format, T&&... args) {
  if constexpr (sizeof...(T) == 0) {
    return Errorf(format, std::span<const Arg>());
  } else {
    const Arg values[] = {Arg(std::forward<T>(args))...};
    return Errorf(format, std::span<const Arg>(values));
  }
}

// The %.Nf form of d (prec decimals, ties to even; NaN, +Inf, -Inf), appended to out. Whole
// numbers, and numbers that are whole once scaled by 10^prec, below 2^53 are written through
// integer arithmetic; the text is the same either way.
void AppendFixed(std::string& out, double d, int prec);

// The eight upper-case hexadecimal digits of v (%08X), appended to out.
void AppendHex8(std::string& out, std::uint32_t v);

// s padded on the right with blanks to width characters (UTF-8 code points, as %-Ns counts
// them), appended to out; a longer text is never cut.
void AppendPadded(std::string& out, std::string_view s, std::size_t width);

// The %v form of one value.
std::string ValueText(const Arg& a);

// The shortest text that reads back as the same double ("0.05", "1e+21", "NaN", "+Inf").
std::string FloatText(double d);

}  // namespace skylark::base
