#include "draw/colour.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace skylark::draw {
namespace {

const std::string mustBe =
    " must be RRGGBB, RRGGBBAA, or a name: white black grey red green blue yellow orange cyan "
    "purple pink";

TEST(ParseColour, AcceptsHexNamesAndBlank) {
  struct Case {
    std::string text;
    std::uint32_t want;
  };
  const Case cases[] = {
      {" #ff0000 ", 0xFF0000FF},
      {"FF000080", 0xFF000080},
      {"#AbCdEf12", 0xABCDEF12},
      {"00000000", 0},
      {"abcdef", 0xABCDEFFF},
      {"Gray", 0x9A9A9AFF},
      {"grey", 0x9A9A9AFF},
      {" Red ", 0xFF3B30FF},
      {"\tBLUE\r\n", 0x4C90D9FF},
      {"\xC2\xA0green\xE3\x80\x80", 0x34C759FF},  // no-break and ideographic space are trimmed
      {"\xC2\x85 red\t", 0xFF3B30FF},                // NEL too
      {"PIN\xE2\x84\xAA", 0xFF2D92FF},                // KELVIN SIGN lower-cases to k
      {"", 0xFFFFFFFF},
      {"   ", 0xFFFFFFFF},
      {"\n\t", 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    auto [colour, err] = ParseColour(c.text);
    EXPECT_FALSE(err) << c.text << ": " << err->msg;
    EXPECT_EQ(colour, c.want) << c.text;
  }
}

TEST(ParseColour, KnowsTheTwelveNames) {
  const std::pair<const char*, std::uint32_t> want[] = {
      {"white", 0xFFFFFFFF},  {"black", 0x000000FF},  {"grey", 0x9A9A9AFF},
      {"gray", 0x9A9A9AFF},   {"red", 0xFF3B30FF},    {"green", 0x34C759FF},
      {"blue", 0x4C90D9FF},   {"yellow", 0xFFD60AFF}, {"orange", 0xFF9500FF},
      {"cyan", 0x32D0E0FF},   {"purple", 0xAF52DEFF}, {"pink", 0xFF2D92FF},
  };
  EXPECT_EQ(namedColours().size(), 12u);
  for (const auto& [name, value] : want) {
    auto [colour, err] = ParseColour(name);
    EXPECT_FALSE(err) << name;
    EXPECT_EQ(colour, value) << name;
  }
}

TEST(ParseColour, RejectsWithTheExactText) {
  struct Case {
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"#12345", "colour \"#12345\"" + mustBe},
      {"12345678a", "colour \"12345678a\"" + mustBe},
      {"##FFFFFF", "colour \"##FFFFFF\"" + mustBe},  // only one "#" is removed
      {"#red", "colour \"#red\"" + mustBe},          // a name with "#" is not a name
      {" redd ", "colour \"redd\"" + mustBe},        // quoted as trimmed
      {"ab\"c\\d", "colour \"ab\\\"c\\\\d\" is not hex"},
      {"a\nb", "colour \"a\\nb\"" + mustBe},
      {"GGGGGG", "colour \"GGGGGG\" is not hex"},
      {"0x1234", "colour \"0x1234\" is not hex"},
      {"+12345", "colour \"+12345\" is not hex"},
      {"12 345", "colour \"12 345\" is not hex"},
      {"#GGGGGGGG", "colour \"#GGGGGGGG\" is not hex"},
      {" #fffffg ", "colour \"#fffffg\" is not hex"},
      {"\x1Fred", "colour \"\\x1fred\"" + mustBe},  // not white space, so not trimmed
  };
  for (const Case& c : cases) {
    auto [colour, err] = ParseColour(c.text);
    ASSERT_TRUE(err) << c.text;
    EXPECT_EQ(err->msg, c.want);
  }
}

}  // namespace
}  // namespace skylark::draw
