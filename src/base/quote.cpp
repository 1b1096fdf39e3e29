#include "base/quote.h"

#include <utf8proc.h>

#include <cstdint>

namespace skylark::base {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// Appends a backslash, the escape letter and `digits` lower-case hex digits of v.
void appendHexEscape(std::string& out, char letter, std::uint32_t v, int digits) {
  out.push_back('\\');
  out.push_back(letter);
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out.push_back(hexDigits[(v >> shift) & 0xf]);
  }
}

// Printable characters are letters, marks, numbers, punctuation and symbols; of the separators
// only the ASCII space counts, which callers handle before asking.
bool printable(utf8proc_int32_t cp) {
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    default:  // separators, controls, format, surrogates, private use, unassigned
      return false;
  }
}

// The escape for an ASCII byte that is not printed as itself, or 0 when \xNN is used.
char asciiEscape(unsigned char c) {
  switch (c) {
    case '\a': return 'a';
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    case '\v': return 'v';
    default: return 0;
  }
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      // Copy a run of plain printable ASCII in one go; most texts are nothing else.
      const auto* run = p;
      while (p < end && *p >= 0x20 && *p < 0x7f && *p != '"' && *p != '\\') ++p;
      if (p > run) {
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        continue;
      }
      if (c == '"' || c == '\\') {
        out.push_back('\\');
        out.push_back(static_cast<char>(c));
      } else if (char e = asciiEscape(c)) {
        out.push_back('\\');
        out.push_back(e);
      } else {  // other controls and DEL
        appendHexEscape(out, 'x', c, 2);
      }
      ++p;
      continue;
    }
    utf8proc_int32_t cp = -1;
    utf8proc_ssize_t n = utf8proc_iterate(p, end - p, &cp);
    if (n <= 0) {
      // Not valid UTF-8 here (bad lead, missing continuation, overlong form, surrogate or
      // beyond U+10FFFF): show this one byte and resynchronise at the next.
      appendHexEscape(out, 'x', c, 2);
      ++p;
      continue;
    }
    if (printable(cp)) {
      out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
    } else if (cp <= 0xffff) {
      appendHexEscape(out, 'u', static_cast<std::uint32_t>(cp), 4);
    } else {
      appendHexEscape(out, 'U', static_cast<std::uint32_t>(cp), 8);
    }
    p += n;
  }
  out.push_back('"');
}

std::string Quote(std::string_view text) {
  std::string out;
  AppendQuoted(out, text);
  return out;
}

}  // namespace skylark::base
