#include "base/unicode.h"

#include <utf8proc.h>

namespace skylark::base {

namespace {

// One step through a text: a code point, or a lone byte that does not start valid UTF-8.
struct codePoint {
  utf8proc_int32_t cp;
  std::size_t len;
  bool valid;
};

codePoint at(std::string_view s, std::size_t i) {
  utf8proc_int32_t cp = 0;
  utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                        static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
  if (n <= 0) return {static_cast<unsigned char>(s[i]), 1, false};
  return {cp, static_cast<std::size_t>(n), true};
}

bool isSpace(const codePoint& c) {
  if (!c.valid) return false;
  if (c.cp == ' ' || (c.cp >= '\t' && c.cp <= '\r') || c.cp == 0x85) return true;
  if (c.cp < 0x80) return false;
  const auto cat = utf8proc_category(c.cp);
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL ||
         cat == UTF8PROC_CATEGORY_ZP;
}

}  // namespace

std::string LowerText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    codePoint c = at(s, i);
    if (c.valid) {
      utf8proc_uint8_t buf[4];
      utf8proc_ssize_t n = utf8proc_encode_char(utf8proc_tolower(c.cp), buf);
      out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
    } else {
      out.push_back(s[i]);
    }
    i += c.len;
  }
  return out;
}

namespace {

// The simple case folding of one code point. A full folding of one code point is the simple
// one; a full folding into several has a simple form only for the upper-case letters whose
// lower-case mapping is it (sharp s, Greek capitals with prosgegrammeni). Capital I with dot
// above has none.
utf8proc_int32_t simpleFold(utf8proc_int32_t cp) {
  utf8proc_int32_t out[4];
  int boundclass = 0;
  utf8proc_ssize_t n = utf8proc_decompose_char(cp, out, 4, UTF8PROC_CASEFOLD, &boundclass);
  if (n == 1) return out[0];
  if (cp == 0x130) return cp;
  return utf8proc_tolower(cp);
}

}  // namespace

bool EqualFold(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    codePoint x = at(a, i), y = at(b, j);
    if (x.valid != y.valid) return false;
    if (x.cp != y.cp && (!x.valid || simpleFold(x.cp) != simpleFold(y.cp))) return false;
    i += x.len;
    j += y.len;
  }
  return i == a.size() && j == b.size();
}

std::string ReplaceNonText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    codePoint c = at(s, i);
    if (c.valid && c.cp != 0) {
      out.append(s.substr(i, c.len));
    } else {
      out.append("\uFFFD");
    }
    i += c.len;
  }
  return out;
}

std::string_view CutAtCodePoint(std::string_view s, std::size_t max) {
  if (s.size() <= max) return s;
  std::size_t n = max;
  // Back up over continuation bytes (at most three make one code point) to a code point's start.
  for (int k = 0; k < 3 && n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80; ++k) --n;
  return s.substr(0, n);
}

bool ValidUTF8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    // ASCII runs are the common case; the decoder is needed only past them.
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    codePoint c = at(s, i);
    if (!c.valid) return false;
    i += c.len;
  }
  return true;
}

std::string_view TrimUnicodeSpace(std::string_view s) {
  std::size_t first = s.size(), last = 0;
  for (std::size_t i = 0; i < s.size();) {
    const codePoint c = at(s, i);
    if (!isSpace(c)) {
      if (first == s.size()) first = i;
      last = i + c.len;
    }
    i += c.len;
  }
  if (first == s.size()) return {};
  return s.substr(first, last - first);
}

}  // namespace skylark::base
