#include "plugin/lua_read.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace skylark::plugin {
namespace {

const std::string mustBe =
    " must be RRGGBB, RRGGBBAA, or a name: white black grey red green blue yellow orange cyan "
    "purple pink";

// A fresh state with the base library open.
lua_State* baseState() {
  lua_State* L = luaL_newstate();
  lua_pushcfunction(L, luaopen_base);
  lua_call(L, 0, 0);
  return L;
}

// A host function reading its colour or plate from argument 2, called from a Lua chunk the way
// a plugin calls a drawing function. The calls that raise are not tail calls, so that the
// caller's line is still known.
class ColourArgs : public ::testing::Test {
 protected:
  void SetUp() override {
    L = baseState();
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

// The text readers over the values a plugin may hand in: strings, numbers and every other type,
// a metatable that would answer if asked, and cuts that land inside a UTF-8 sequence.
class TextReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    L = baseState();
  }
  void TearDown() override { lua_close(L); }

  // Pushes the value chunk returns.
  void push(const char* chunk) {
    ASSERT_EQ(luaL_dostring(L, chunk), 0) << lua_tostring(L, -1);
  }

  lua_State* L = nullptr;
};

TEST_F(TextReaders, CutEachAsNamed) {
  struct Case {
    const char* chunk;
    std::size_t limit;
    std::string atByte, atCodePoint, marked;
    bool cut;
  };
  const std::string marker = "\xe2\x80\xa6";  // the cut marker
  const Case cases[] = {
      {"return 'abc'", 3, "abc", "abc", "abc", false},
      {"return 'abcd'", 3, "abc", "abc", "abc" + marker, true},
      // "é" is two bytes: a cut after its first byte splits it, unless it backs up.
      {"return 'h\\195\\169llo'", 2, "h\xc3", "h", "h" + marker, true},
      {"return 12.5", 10, "12.5", "12.5", "12.5", false},
      {"return 12.5", 2, "12", "12", "12" + marker, true},
      {"return nil", 5, "", "", "", false},
      {"return true", 5, "", "", "", false},
      {"return setmetatable({}, {__tostring = function() return 'x' end})", 5, "", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunk);
    push(c.chunk);
    bool cut = !c.cut;
    EXPECT_EQ(textAtByte(L, -1, c.limit, &cut), c.atByte);
    EXPECT_EQ(cut, c.cut);
    EXPECT_EQ(textAtCodePoint(L, -1, c.limit), c.atCodePoint);
    EXPECT_EQ(textMarked(L, -1, c.limit), c.marked);
    EXPECT_EQ(isText(L, -1), !c.atByte.empty());
    lua_pop(L, 1);
  }
}

TEST_F(TextReaders, ReadingANumberLeavesItANumber) {
  push("return 7");
  EXPECT_EQ(textAtByte(L, -1), "7");
  EXPECT_EQ(textAtCodePoint(L, -1, 4), "7");
  EXPECT_EQ(textMarked(L, -1, 4), "7");
  EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);  // a later numeric read still sees a number
}

TEST_F(TextReaders, RawFieldsRunNoMetamethod) {
  push("return setmetatable({a = 1}, {__index = function() error('ran') end})");
  pushRawField(L, -1, "a");
  EXPECT_EQ(lua_tonumber(L, -1), 1);
  lua_pop(L, 1);
  pushRawField(L, -1, "missing");
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pop(L, 1);
  lua_pushnumber(L, 3);
  pushRawField(L, -1, "a");  // not a table: nil, not an error
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_settop(L, 0);
}

// The required readers raise the standard bad-argument error for what is not text, and take a
// number as its text.
TEST_F(TextReaders, RequiredTextArguments) {
  lua_register(L, "cut", [](lua_State* s) -> int {
    std::string byByte;
    reqTextAtByte(s, 1, 2, byByte);
    const std::string out = byByte + "|" + reqTextAtCodePoint(s, 1, 2) + "|" +
                            reqTextMarked(s, 1, 2) + "|" + std::string(reqTextView(s, 1));
    lua_pushlstring(s, out.data(), out.size());
    return 1;
  });
  push("return cut('h\\195\\169')");
  EXPECT_EQ(std::string(lua_tostring(L, -1)), "h\xc3|h|h\xe2\x80\xa6|h\xc3\xa9");
  lua_pop(L, 1);
  push("return cut(42)");
  EXPECT_EQ(std::string(lua_tostring(L, -1)), "42|42|42|42");
  lua_pop(L, 1);
  EXPECT_NE(luaL_dostring(L, "local t = cut({}) return t"), 0);  // not a tail call: named
  EXPECT_NE(std::string(lua_tostring(L, -1)).find("bad argument #1 to 'cut' (string expected, got table)"),
            std::string::npos)
      << lua_tostring(L, -1);
}

}  // namespace
}  // namespace skylark::plugin
