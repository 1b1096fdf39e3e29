#include "base/unicode.h"

#include <gtest/gtest.h>

#include "base/quote.h"

namespace skylark::base {
namespace {

TEST(Unicode, FoldsAndCutsByCodePoint) {
  EXPECT_EQ(LowerText("F1 ÄÖ \xff X"), "f1 äö \xff x");
  struct tc {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"f1", "F1", true},
      {"k", "\u212A", true},         // KELVIN SIGN folds to k
      {"s", "\u017F", true},         // LATIN SMALL LETTER LONG S folds to s
      {"ß", "SS", false},            // a full folding, not a simple one
      {"\u1E9E", "ß", true},         // CAPITAL SHARP S folds simply to ß
      {"ς", "Σ", true},
      {"\u0131", "i", false},        // dotless i folds to nothing else
      {"\u0130", "i", false},        // neither does capital I with dot above
      {"\xff", "\xff", true},        // invalid bytes match only themselves
      {"\xff", "\xfe", false},
      {"ab", "a", false},
      {"", "", true},
  };
  for (const tc& c : cases) EXPECT_EQ(EqualFold(c.a, c.b), c.equal) << c.a << " " << c.b;
  EXPECT_EQ(CutAtCodePoint("abc", 5), "abc");
  EXPECT_EQ(CutAtCodePoint("aä", 2), "a");  // never half a code point
  EXPECT_EQ(CutAtCodePoint("aäb", 3), "aä");
}

TEST(Unicode, ReplaceNonTextReplacesWhatIsNotText) {
  struct tc {
    std::string in, want;
  } cases[] = {
      {"plain äö €", "plain äö €"},
      {"a\xff", "a\uFFFD"},
      {"\x80x", "\uFFFDx"},                      // a lone continuation byte
      {"\xC0\x80", "\uFFFD\uFFFD"},            // an overlong NUL
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xE2\x82", "\uFFFD\uFFFD"},            // cut short
      {std::string("a\0b", 3), "a\uFFFDb"},
      {"", ""},
  };
  for (const tc& c : cases) EXPECT_EQ(ReplaceNonText(c.in), c.want) << c.in;
}

TEST(Unicode, ValidUTF8) {
  struct tc {
    std::string_view s;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"ä · 😀", true},
      {"a\xff", false},              // a byte that starts nothing
      {"\xc3", false},               // truncated two-byte sequence (a 256-byte cut can leave one)
      {"\xe2\x80", false},           // truncated three-byte sequence
      {"\x80", false},               // stray continuation byte
      {"\xc0\xaf", false},           // overlong "/"
      {"\xed\xa0\x80", false},       // a surrogate
      {"\xf4\x90\x80\x80", false},   // above U+10FFFF
      {std::string_view("a\0b", 3), true},
  };
  for (const tc& c : cases) EXPECT_EQ(ValidUTF8(c.s), c.valid) << Quote(c.s);
}

TEST(Unicode, TrimUnicodeSpace) {
  struct tc {
    std::string_view in, out;
  } cases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"  red  ", "red"},
      {"\xc2\xa0red\xe2\x80\x83", "red"},          // no-break space, em space
      {"\xc2\x85" "a b\xe2\x80\xa8\xe2\x80\xa9", "a b"},  // NEL, line and paragraph separators
      {"\x01" "a\x1f", "\x01" "a\x1f"},                  // other controls are not white space
      {" \xff ", "\xff"},                            // a byte that starts nothing is kept
      {"\xe2\x80 ", "\xe2\x80"},                      // so is a truncated sequence
  };
  for (const tc& c : cases) EXPECT_EQ(TrimUnicodeSpace(c.in), c.out) << Quote(c.in);
}

}  // namespace
}  // namespace skylark::base
