#include "sandbox/sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace skylark::sandbox {
namespace {

using namespace std::chrono_literals;

// A fresh sandboxed state that runs chunks named p.lua.
class Sandbox : public ::testing::Test {
 protected:
  void SetUp() override { L = newLState(base::RealClock()); ASSERT_NE(L, nullptr); }
  void TearDown() override { closeLState(L); }

  callResult run(const std::string& code, base::Duration budget = 2s) {
    if (luaL_loadbuffer(L, code.data(), code.size(), "@p.lua") != 0) {
      callResult r;
      r.status = -1;
      r.message = lua_tostring(L, -1);
      lua_pop(L, 1);
      return r;
    }
    return protectedCall(L, 0, budget);
  }

  // Runs code and returns the global `result` as text ("" when it is not a string).
  std::string eval(const std::string& code) {
    callResult r = run(code);
    EXPECT_EQ(r.status, 0) << r.message;
    lua_getglobal(L, "result");
    std::string out = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return out;
  }

  lua_State* L = nullptr;
};

TEST_F(Sandbox, RefusedGlobalsRaiseTheirMessageAtThePluginsLine) {
  for (const auto& [name, msg] : strippedBase()) {
    callResult r = run("\n" + name + "('x')");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.message, "p.lua:2: " + msg) << name;
  }
  struct use {
    const char* code;
  } uses[] = {{"local t = %s.time"}, {"%s.x = 1"}, {"%s()"}};
  for (const auto& [name, msg] : absentLibs()) {
    for (const use& u : uses) {
      char code[64];
      std::snprintf(code, sizeof code, u.code, name.c_str());
      callResult r = run(code);
      EXPECT_EQ(r.message, "p.lua:1: " + msg) << code;
    }
  }
}

TEST_F(Sandbox, RefusedLibrariesAreTablesAndOnlyTheHarmlessLibrariesRemain) {
  EXPECT_EQ(eval("result = type(os) .. ' ' .. tostring(os ~= nil)"), "table true");
  EXPECT_EQ(eval("result = type(string.format) .. type(table.insert) .. type(math.floor)"),
            "functionfunctionfunction");
  // The JIT compiler stays off and out of reach.
  EXPECT_EQ(eval("result = type(jit) .. type(bit)"), "nilnil");
}

TEST_F(Sandbox, StringRepIsCappedAsFunctionAndMethod) {
  struct tc {
    const char* code;
    const char* want;  // the result, or the error text
  } cases[] = {
      {"result = #string.rep('ab', 524288)", "1048576"},
      {"result = #('ab'):rep(524288)", "1048576"},
      {"result = string.rep('ab', 524289)",
       "p.lua:1: string.rep would build a 1048578-byte string; plugins are limited to 1048576 bytes"},
      {"result = ('ab'):rep(524289)",
       "p.lua:1: string.rep would build a 1048578-byte string; plugins are limited to 1048576 bytes"},
      {"result = '[' .. string.rep('ab', 0) .. string.rep('ab', -3) .. ']'", "[]"},
      {"result = #string.rep('', 1e9)", "0"},
      {"result = string.rep('abc', 2^62)",
       "p.lua:1: string.rep would build a 9223372036854775807-byte string; plugins are limited to "
       "1048576 bytes"},
      {"result = string.rep()", "p.lua:1: bad argument #1 to 'rep' (string expected, got no value)"},
  };
  for (const tc& c : cases) {
    callResult r = run(c.code);
    std::string got = r.status == 0 ? eval(c.code) : r.message;
    EXPECT_EQ(got, c.want) << c.code;
  }
}

TEST_F(Sandbox, DeadlineStopsLoopsThatCatchTheirOwnErrors) {
  const char* loops[] = {
      "while true do end",
      "while true do pcall(function() while true do end end) end",
      "xpcall(function() while true do end end, function(e) while true do end end)",
      "while true do xpcall(function() while true do end end, function(e) return e end) end",
      "local function f() return f() end f()",
  };
  for (const char* code : loops) {
    callResult r = run(code, 20ms);
    EXPECT_NE(r.status, 0) << code;
    EXPECT_TRUE(r.timedOut) << code;
  }
  // A state that timed out runs normally on its next call.
  EXPECT_EQ(eval("result = 'fine'"), "fine");
}

TEST_F(Sandbox, XpcallCallsItsHandlerAfterTheFailedCall) {
  EXPECT_EQ(eval("local ok, v = xpcall(function() error('x') end, function(e) return 'handled: ' .. e end)\n"
                 "result = tostring(ok) .. ' ' .. v"),
            "false handled: p.lua:1: x");
  EXPECT_EQ(eval("local ok, a, b = xpcall(function(p, q) return p + q, 'two' end, print, 2, 3)\n"
                 "result = tostring(ok) .. ' ' .. a .. ' ' .. b"),
            "true 5 two");
  EXPECT_EQ(eval("local ok, v = xpcall(function() error('x') end, function(e) error('again') end)\n"
                 "result = tostring(ok) .. ' ' .. v"),
            "false error in error handling");
}

TEST_F(Sandbox, MemoryBeyondTheLimitIsANotEnoughMemoryErrorAndIsCollectedAfter) {
  callResult r = run("local t = {} while true do t[#t + 1] = ('x'):rep(1000000) .. #t end", 60s);
  EXPECT_EQ(r.status, LUA_ERRMEM);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.message, "not enough memory");
  EXPECT_LT(ctxOf(L).used, std::size_t(16) << 20);  // the unreachable table was collected
  EXPECT_EQ(eval("result = 'still works'"), "still works");
}

}  // namespace
}  // namespace skylark::sandbox
