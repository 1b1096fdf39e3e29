#include "base/duration.h"

#include <cstdint>
#include <limits>

namespace skylark::base {

namespace {

// The text is built backwards from the end of a fixed buffer: the longest duration,
// "-2562047h47m16.854775808s", needs 25 bytes.
struct backText {
  char buf[32];
  int w = sizeof buf;

  void put(char c) { buf[--w] = c; }
  void put(std::string_view s) {
    for (auto it = s.rbegin(); it != s.rend(); ++it) put(*it);
  }
  // Writes the decimal digits of v.
  void putInt(std::uint64_t v) {
    do {
      put(static_cast<char>('0' + v % 10));
      v /= 10;
    } while (v > 0);
  }
  // Writes the lowest `prec` decimal digits of v as a fraction, without its trailing zeros and
  // without the point when all of them are zero, and returns v with those digits removed.
  std::uint64_t putFrac(std::uint64_t v, int prec) {
    bool any = false;
    for (int i = 0; i < prec; ++i) {
      auto digit = static_cast<char>(v % 10);
      any = any || digit != 0;
      if (any) put(static_cast<char>('0' + digit));
      v /= 10;
    }
    if (any) put('.');
    return v;
  }
  std::string str() const { return std::string(buf + w, sizeof buf - w); }
};

}  // namespace

std::string FormatDuration(Duration d) {
  const std::int64_t n = d.count();
  if (n == 0) return "0s";
  const bool neg = n < 0;
  // The magnitude as unsigned, so that the most negative count has one too.
  std::uint64_t u = neg ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);

  backText t;
  if (u < 1'000'000'000) {
    int prec;
    t.put('s');
    if (u < 1'000) {
      prec = 0;
      t.put('n');
    } else if (u < 1'000'000) {
      prec = 3;
      t.put("µ");
    } else {
      prec = 6;
      t.put('m');
    }
    u = t.putFrac(u, prec);
    t.putInt(u);
  } else {
    t.put('s');
    u = t.putFrac(u, 9);
    t.putInt(u % 60);
    u /= 60;
    if (u > 0) {
      t.put('m');
      t.putInt(u % 60);
      u /= 60;
      if (u > 0) {
        t.put('h');
        t.putInt(u);
      }
    }
  }
  if (neg) t.put('-');
  return t.str();
}

Duration RoundDuration(Duration d, Duration unit) {
  using rep = Duration::rep;
  const rep m = unit.count();
  if (m <= 0) return d;
  const rep v = d.count();
  rep r = v % m;  // same sign as v
  // r < m/2, computed without overflow for any m.
  auto lessThanHalf = [m](rep x) {
    return static_cast<std::uint64_t>(x) + static_cast<std::uint64_t>(x) <
           static_cast<std::uint64_t>(m);
  };
  rep out;
  if (v < 0) {
    r = -r;
    if (lessThanHalf(r)) return Duration(v + r);
    if (__builtin_sub_overflow(v, m - r, &out)) return Duration(std::numeric_limits<rep>::min());
    return Duration(out);
  }
  if (lessThanHalf(r)) return Duration(v - r);
  if (__builtin_add_overflow(v, m - r, &out)) return Duration(std::numeric_limits<rep>::max());
  return Duration(out);
}

}  // namespace skylark::base
