#include "plugin/colour.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace skylark::plugin {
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
  };
  for (const Case& c : cases) {
    auto [colour, err] = ParseColour(c.text);
    ASSERT_TRUE(err) << c.text;
    EXPECT_EQ(err->msg, c.want);
  }
}

// A host function reading its colour or plate from argument 2, called from a Lua chunk the way
// a plugin calls a drawing function. The calls that raise are not tail calls, so that the
// caller's line is still known.
class ColourArgs : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    lua_pushcfunction(L, luaopen_base);
    lua_call(L, 0, 0);
    lua_register(L, "colour", [](lua_State* s) -> int {
      lua_pushnumber(s, optColour(s, 2));
      return 1;
    });
    lua_register(L, "plate", [](lua_State* s) -> int {
      lua_pushnumber(s, optPlate(s, 2));
      return 1;
    });
  }
  void TearDown() override { lua_close(L); }

  struct Result {
    bool ok = false;
    std::uint32_t value = 0;
    std::string error;
  };

  Result run(const std::string& chunk) {
    Result r;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=plugin") != 0) {
      r.error = lua_tostring(L, -1);
      lua_pop(L, 1);
      return r;
    }
    if (lua_pcall(L, 0, 1, 0) != 0) {
      r.error = lua_tostring(L, -1);
    } else {
      r.ok = true;
      r.value = static_cast<std::uint32_t>(lua_tonumber(L, -1));
    }
    lua_pop(L, 1);
    return r;
  }

  lua_State* L = nullptr;
};

TEST_F(ColourArgs, ReadsEachArgumentType) {
  struct Case {
    const char* chunk;
    std::uint32_t want;
  };
  const Case cases[] = {
      {"return colour(0)", 0xFFFFFFFF},
      {"return colour(0, nil)", 0xFFFFFFFF},
      {"return colour(0, 1.9)", 0x00000001},
      {"return colour(0, -1)", 0xFFFFFFFF},
      {"return colour(0, -1.9)", 0xFFFFFFFF},  // toward zero, not down
      {"return colour(0, 4278190335)", 0xFF0000FF},
      {"return colour(0, 2^32 + 5)", 5},
      {"return colour(0, 2^63 - 1024)", 0xFFFFFC00},  // the largest double below 2^63
      {"return colour(0, 2^63)", 0},
      {"return colour(0, -2^64)", 0},
      {"return colour(0, 0/0)", 0},
      {"return colour(0, 1/0)", 0},
      {"return colour(0, -1/0)", 0},
      {"return colour(0, 'red')", 0xFF3B30FF},
      {"return colour(0, '16777215')", 0x16777215},  // a numeric string is still a text
      {"return colour(0, '')", 0xFFFFFFFF},
      {"return colour(0, {})", 0xFFFFFFFF},
      {"return colour(0, true)", 0xFFFFFFFF},
      {"return colour(0, false)", 0xFFFFFFFF},
      {"return colour(0, colour)", 0xFFFFFFFF},
      {"return plate(0)", 0},
      {"return plate(0, nil)", 0},
      {"return plate(0, 'black')", 0x000000FF},
      {"return plate(0, 0)", 0},
      {"return plate(0, -1.5)", 0xFFFFFFFF},
      {"return plate(0, {})", 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    const Result r = run(c.chunk);
    EXPECT_TRUE(r.ok) << c.chunk << ": " << r.error;
    EXPECT_EQ(r.value, c.want) << c.chunk;
  }
}

TEST_F(ColourArgs, BadTextRaisesAtTheCallersLine) {
  struct Case {
    const char* chunk;
    std::string want;
  };
  const Case cases[] = {
      {"local c = colour(0, 'GGGGGG') return c", "plugin:1: colour \"GGGGGG\" is not hex"},
      {"local a = 1\n\nlocal c = colour(0, ' #12 ')\nreturn c",
       "plugin:3: colour \"#12\"" + mustBe},
      {"local p = plate(0, 'nope') return p", "plugin:1: colour \"nope\"" + mustBe},
  };
  for (const Case& c : cases) {
    const Result r = run(c.chunk);
    EXPECT_FALSE(r.ok) << c.chunk;
    EXPECT_EQ(r.error, c.want);
  }
  // The plugin can catch it like any error of its own.
  const Result caught = run("local ok = pcall(colour, 0, 'x') return ok and 1 or 2");
  EXPECT_TRUE(caught.ok) << caught.error;
  EXPECT_EQ(caught.value, 2u);
}

}  // namespace
}  // namespace skylark::plugin
