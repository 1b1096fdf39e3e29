#include "base/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace skylark::base {
namespace {

using namespace std::string_literals;

TEST(Quote, Escapes) {
  struct {
    std::string in;
    const char* want;
  } cases[] = {
      {"", R"("")"},
      {"hi there", R"("hi there")"},
      {"a\"b\\c\n", R"("a\"b\\c\n")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {"\x01", R"("\x01")"},
      {"\x1b[0m", R"("\x1b[0m")"},
      {"a\0b"s, R"("a\x00b")"},
      {"\x7f", R"("\x7f")"},
      {"~", R"("~")"},
      // Printable non-ASCII stays as it is.
      {"é", R"("é")"},
      {"e\xcc\x81", "\"e\xcc\x81\""},  // combining mark
      {"日本 · —", R"("日本 · —")"},
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},  // U+1F600
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},          // a real U+FFFD
      // Non-printable characters: \u below U+10000, \U above, lower-case digits.
      {"\xc2\x85", R"("\u0085")"},              // C1 control
      {"\xc2\xa0", R"("\u00a0")"},              // no-break space
      {"\xc2\xad", R"("\u00ad")"},              // soft hyphen
      {"\xe2\x80\x8b", R"("\u200b")"},          // zero width space
      {"\xe2\x80\xa8", R"("\u2028")"},          // line separator
      {"\xe3\x80\x80", R"("\u3000")"},          // ideographic space
      {"\xcd\xb8", R"("\u0378")"},              // unassigned
      {"\xee\x80\x80", R"("\ue000")"},          // private use
      {"\xef\xbf\xbe", R"("\ufffe")"},          // noncharacter
      {"\xf3\xb0\x80\x80", R"("\U000f0000")"},  // supplementary private use
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},  // language tag (format)
      // Bytes that are not valid UTF-8, one \x each; the text after them is kept.
      {"\xff", R"("\xff")"},
      {"a\xe2\x82z", R"("a\xe2\x82z")"},           // cut-short sequence
      {"\xe2\x82", R"("\xe2\x82")"},               // cut short at the end
      {"\xc0\xaf", R"("\xc0\xaf")"},               // overlong
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},       // surrogate
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},  // beyond U+10FFFF
      {"\x80\xc3\xa9", R"("\x80é")"},              // stray continuation, then é
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Quote(c.in), c.want) << c.want;
  }
}

TEST(Quote, AppendKeepsWhatIsThere) {
  std::string out = "text ";
  AppendQuoted(out, "a\tb");
  AppendQuoted(out, "");
  EXPECT_EQ(out, R"(text "a\tb""")");
}

}  // namespace
}  // namespace skylark::base
