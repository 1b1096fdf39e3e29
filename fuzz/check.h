// What the fuzz targets share: a check that stops the run with a message when an invariant does
// not hold (libFuzzer then keeps the input as a crash), and two readers written independently of
// the code under test, so that they can judge its output: a strict UTF-8 validator and the reader
// of texts quoted with %q.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace skylark::fuzz {

// Stops the run when cond is false: the message names the invariant, the input is kept.
#define LARK_CHECK(cond, ...)                                                   \
  do {                                                                          \
    if (!(cond)) {                                                              \
      std::fprintf(stderr, "invariant broken at %s:%d: %s\n", __FILE__, __LINE__, \
                   #cond);                                                      \
      std::fprintf(stderr, "  " __VA_ARGS__);                                   \
      std::fprintf(stderr, "\n");                                               \
      std::abort();                                                             \
    }                                                                           \
  } while (0)

// Whether s is well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate,
// nothing above U+10FFFF, no sequence cut short.
inline bool ValidUTF8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const unsigned c = *p;
    int n;
    std::uint32_t cp, min;
    if (c < 0x80) {
      ++p;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (end - p <= n) return false;
    for (int i = 1; i <= n; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += n + 1;
  }
  return true;
}

namespace detail {

inline int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads n hex digits at q[i], or fails.
inline std::optional<std::uint32_t> hexRun(std::string_view q, std::size_t i, int n) {
  if (q.size() < i + static_cast<std::size_t>(n)) return std::nullopt;
  std::uint32_t v = 0;
  for (int k = 0; k < n; ++k) {
    const int d = hexDigit(q[i + static_cast<std::size_t>(k)]);
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<std::uint32_t>(d);
  }
  return v;
}

inline bool appendUTF8(std::string& out, std::uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | cp >> 6));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | cp >> 12));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | cp >> 18));
    out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return true;
}

}  // namespace detail

// Reads a quoted text back into the bytes it stands for: a double quote at each end, and inside
// them either bytes as they are (never a bare '"' or '\\') or one of the escapes \" \\ \a \b \f
// \n \r \t \v, \xNN (one byte), \uNNNN and \UNNNNNNNN (a Unicode scalar value, written as UTF-8).
// Anything else fails.
inline std::optional<std::string> Unquote(std::string_view q) {
  if (q.size() < 2 || q.front() != '"' || q.back() != '"') return std::nullopt;
  q = q.substr(1, q.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < q.size();) {
    const char c = q[i];
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 >= q.size()) return std::nullopt;
    const char e = q[i + 1];
    i += 2;
    switch (e) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case 'a': out.push_back('\a'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'v': out.push_back('\v'); break;
      case 'x': {
        auto v = detail::hexRun(q, i, 2);
        if (!v) return std::nullopt;
        out.push_back(static_cast<char>(*v));
        i += 2;
        break;
      }
      case 'u':
      case 'U': {
        const int n = e == 'u' ? 4 : 8;
        auto v = detail::hexRun(q, i, n);
        if (!v || !detail::appendUTF8(out, *v)) return std::nullopt;
        i += static_cast<std::size_t>(n);
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace skylark::fuzz
