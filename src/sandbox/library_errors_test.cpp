// The library functions of a plugin state raise the interpreter's own errors, word for word and
// at the plugin's own line, with the sandbox's hooks armed or not; and every call, of a Lua
// function or a C one, checks the deadline on entry.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "sandbox/against_interpreter_test.h"
#include "sandbox/sandbox.h"

namespace skylark::sandbox {
namespace {

using namespace std::chrono_literals;

// Calls that fail in the interpreter's argument checks, each a chunk ending in an error.
const char* const failingCalls[] = {
    "table.insert(nil, 1)",
    "table.insert({}, 1, 2, 3)",
    "table.insert({}, 'x', 2)",
    "table.remove(nil)",
    "table.maxn(1)",
    "('abc'):byte({})",
    "string.byte('abc', {})",
    "string.byte()",
    "string.char(-1)",
    "string.char('x')",
    "unpack({}, 1, 1e7)",
    "unpack(nil)",
    "select()",
    "select(0)",
    "select(-5, 1)",
    "tonumber()",
    "tonumber('10', 99)",
    "string.lower()",
    "string.upper(nil)",
    "string.sub()",
    "('abc'):sub({})",
    "string.len()",
    "string.reverse({})",
    "string.format('%d', 'x')",
    "('%d'):format('x')",
    "string.format()",
    "('x'):rep({})",
    "xpcall()",
    "xpcall(print)",
    "xpcall(error, nil)",
    "xpcall(error, 1)",
    "xpcall(error, setmetatable({}, {__call = print}))",
};

TEST_F(AgainstTheInterpreter, LibraryErrorsNameTheFunctionArgumentAndLine) {
  for (const char* c : failingCalls) same(std::string(c) + " return 'no error'");
  // Calls that succeed give the same results.
  same("return select('#', unpack({1, 2, 3}, 1, 5)) .. select(-1, 'a', 'b') .. tonumber('ff', 16)");
  same("local t = {1, 2} table.insert(t, 1, 0) return table.concat(t, ',') .. table.remove(t) .. table.maxn(t)");
  same("return ('Hello'):lower() .. ('x'):upper() .. ('abc'):sub(2) .. ('abc'):reverse() .. #('%5.1f'):format(3.14159)");
  same("local ok, v = xpcall(function() error('e') end, function(m) return 'h: ' .. m end) return tostring(ok) .. v");
}

// The same calls inside a call under the sandbox's limits, where the hook watches every call:
// the errors are the same texts as with no hook set.
TEST_F(AgainstTheInterpreter, LibraryErrorsAreTheSameUnderTheHooks) {
  for (const char* c : failingCalls) {
    std::string code = std::string(c) + " return 'no error'";
    ASSERT_EQ(luaL_loadbuffer(ours, code.data(), code.size(), "=t"), 0);
    callResult r = protectedCall(ours, 0, 2s);
    EXPECT_EQ("error: " + r.message, run(theirs, code)) << c;
  }
}

// A clock that moves only when the plugin calls tick(), 10 ms a call.
class tickedClock : public base::Clock {
 public:
  base::TimePoint Now() const override { return base::TimePoint(now); }
  void Sleep(base::Duration d) override { now += d; }
  base::Duration now{std::chrono::hours(1)};
};

int tick(lua_State* L) {
  auto* clock = static_cast<tickedClock*>(lua_touserdata(L, lua_upvalueindex(1)));
  clock->now += 10ms;
  return 0;
}

// A loop whose every turn moves the clock on and calls one library function: the first call
// after the 50 ms deadline never returns, whatever the function, Lua's own or the sandbox's.
TEST(SandboxDeadline, EveryCallChecksTheDeadlineOnEntry) {
  const char* calls[] = {
      "s:lower()", "s:upper()", "s:sub(2)", "s:reverse()", "s:len()", "s:format()",
      "s:byte(1, -1)", "string.char(65, 66)", "s:rep(2)", "s:find('y')", "s:gsub('x', 'y')",
      "tostring(s)", "tonumber('1')", "select('#', s)", "unpack({s})", "table.concat({s})",
      "table.insert({}, s)", "math.abs(1)", "rawget(_G, 'x')", "type(s)", "f()",
  };
  for (const char* call : calls) {
    tickedClock clock;
    lua_State* L = newLState(clock);
    ASSERT_NE(L, nullptr);
    lua_pushlightuserdata(L, &clock);
    lua_pushcclosure(L, tick, 1);
    lua_setglobal(L, "tick");
    std::string code = std::string("local s = 'xyz' local function f() end done = 0 "
                                   "while true do tick() local _ = ") +
                       call + " done = done + 1 end";
    ASSERT_EQ(luaL_loadstring(L, code.c_str()), 0);
    callResult r = protectedCall(L, 0, 50ms);
    EXPECT_TRUE(r.timedOut) << call;
    lua_getglobal(L, "done");
    EXPECT_EQ(lua_tointeger(L, -1), 4) << call;
    closeLState(L);
  }
}

}  // namespace
}  // namespace skylark::sandbox
