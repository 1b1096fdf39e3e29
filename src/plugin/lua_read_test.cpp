#include "plugin/lua_read.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace skylark::plugin {
namespace {

const std::string mustBe =
    " must be RRGGBB, RRGGBBAA, or a name: white black grey red green blue yellow orange cyan "
    "purple pink";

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
