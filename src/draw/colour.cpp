#include "draw/colour.h"

#include <cmath>
#include <iterator>

#include <utf8proc.h>

#include "base/format.h"
#include "base/unicode.h"

namespace skylark::draw {

namespace {

// The named colours: the one table namedColours and the ASCII lookup are built from.
constexpr std::pair<std::string_view, std::uint32_t> colourNames[] = {
    {"white", white},      {"black", 0x000000FF},  {"grey", 0x9A9A9AFF},
    {"gray", 0x9A9A9AFF},  {"red", 0xFF3B30FF},    {"green", 0x34C759FF},
    {"blue", 0x4C90D9FF},  {"yellow", 0xFFD60AFF}, {"orange", 0xFF9500FF},
    {"cyan", 0x32D0E0FF},  {"purple", 0xAF52DEFF}, {"pink", 0xFF2D92FF},
};

// The longest name in namedColours, in bytes.
constexpr std::size_t longestName = 6;

// Decodes one character at the start of s; a byte that starts no valid UTF-8 sequence counts
// as one character of its own that is not white space.
std::size_t decode(std::string_view s, utf8proc_int32_t& c) {
  const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                  static_cast<utf8proc_ssize_t>(s.size()), &c);
  if (n <= 0) {
    c = -1;
    return 1;
  }
  return static_cast<std::size_t>(n);
}

// The named colour whose name is s lower-cased, if any. Lower-casing is Unicode's simple
// mapping, so only characters that lower-case to ASCII letters can be part of a name.
bool lookUpName(std::string_view s, std::uint32_t& out) {
  char name[longestName];
  std::size_t len = 0;
  for (std::size_t i = 0; i < s.size();) {
    utf8proc_int32_t c;
    i += decode(s.substr(i), c);
    if (c < 0) return false;
    c = utf8proc_tolower(c);
    if (c < 0 || c >= 0x80 || len == longestName) return false;
    name[len++] = static_cast<char>(c);
  }
  const auto& names = namedColours();
  const auto it = names.find(std::string_view(name, len));
  if (it == names.end()) return false;
  out = it->second;
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const std::map<std::string, std::uint32_t, std::less<>>& namedColours() {
  static const std::map<std::string, std::uint32_t, std::less<>> names(std::begin(colourNames),
                                                                      std::end(colourNames));
  return names;
}

namespace {

// The ASCII path of trimming: the blanks and controls \t to \r are all the white space an ASCII
// text can hold. false when a byte beyond ASCII is met at either end of what is kept, where
// Unicode's spaces would need decoding; the middle of the text is not looked at.
bool trimASCII(std::string_view s, std::string_view& out) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t first = 0, last = s.size();
  while (first < last && blank(s[first])) ++first;
  while (last > first && blank(s[last - 1])) --last;
  if (first < last && (static_cast<unsigned char>(s[first]) >= 0x80 ||
                       static_cast<unsigned char>(s[last - 1]) >= 0x80)) {
    return false;
  }
  out = s.substr(first, last - first);
  return true;
}

// The ASCII path of lookUpName: s holds no byte beyond ASCII, so lower-casing is the ASCII one.
bool lookUpASCIIName(std::string_view s, std::uint32_t& out) {
  if (s.size() > longestName) return false;
  char lower[longestName];
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view name(lower, s.size());
  for (const auto& [n, value] : colourNames) {  // the plain table: no map to walk
    if (n == name) {
      out = value;
      return true;
    }
  }
  return false;
}

bool isASCII(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::pair<std::uint32_t, base::MaybeError> ParseColour(std::string_view text) {
  // ASCII texts, what plugins write, are trimmed and matched without decoding; the rest goes
  // through Unicode's white space and lower-casing. Both give the same answer on ASCII.
  std::string_view trimmed;
  if (!trimASCII(text, trimmed)) trimmed = base::TrimUnicodeSpace(text);
  if (trimmed.empty()) return {white, std::nullopt};
  std::uint32_t named = 0;
  // An ASCII start one byte longer than the longest name rules every name out; a shorter
  // ASCII text is matched as ASCII.
  const bool found = isASCII(trimmed.substr(0, longestName + 1))
                         ? trimmed.size() <= longestName && lookUpASCIIName(trimmed, named)
                         : lookUpName(trimmed, named);
  if (found) return {named, std::nullopt};

  std::string_view digits = trimmed;
  if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
  if (digits.size() != 6 && digits.size() != 8) {
    return {0, base::MakeError("colour %q must be RRGGBB, RRGGBBAA, or a name: white black grey "
                               "red green blue yellow orange cyan purple pink",
                               trimmed)};
  }
  std::uint32_t value = 0;
  for (char c : digits) {
    const int d = hexValue(c);
    if (d < 0) return {0, base::MakeError("colour %q is not hex", trimmed)};
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  if (digits.size() == 6) value = (value << 8) | 0xFF;  // RRGGBB is opaque
  return {value, std::nullopt};
}

}  // namespace skylark::draw
