#include "sandbox/lua_patterns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "sandbox/sandbox.h"

namespace skylark::sandbox {
namespace {

using namespace std::chrono_literals;

// Runs `expr` (an expression list) under pcall and describes the outcome as one line: "true"
// and the values (strings quoted), or "false" and the error text. all(iterator) lists what a
// gmatch iterator yields.
const char* describe = R"(
local function show(...)
  local t = {n = select('#', ...), ...}
  for i = 1, t.n do
    t[i] = type(t[i]) == "string" and string.format("%q", t[i]) or tostring(t[i])
  end
  return table.concat(t, ", ")
end
local function all(it)
  local r = {}
  for a, b, c in it do r[#r + 1] = show(a, b, c) end
  return table.concat(r, " | ")
end
local ok, r = pcall(function() return show(EXPR) end)
result = tostring(ok) .. " " .. r
)";

// A clock that moves on by 1 ms each time it is read: a deadline then passes after a fixed
// number of checks, however fast the machine, so a test can tell whether some kind of work is
// checked at all.
class TickingClock : public base::Clock {
 public:
  base::TimePoint Now() const override { return base::TimePoint(now_ += 1ms); }
  void Sleep(base::Duration d) override { now_ += d; }

 private:
  mutable base::Duration now_ = 1h;
};

// A sandboxed state, a plain LuaJIT state with the interpreter's own functions to compare it
// with, and a sandboxed state on the ticking clock.
class PatternFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    L = newLState(base::RealClock());
    ASSERT_NE(L, nullptr);
    ticking = newLState(tick);
    ASSERT_NE(ticking, nullptr);
    plain = luaL_newstate();
    ASSERT_NE(plain, nullptr);
    luaL_openlibs(plain);
  }
  void TearDown() override {
    closeLState(L);
    closeLState(ticking);
    lua_close(plain);
  }

  static std::string load(lua_State* S, const std::string& code) {
    if (luaL_loadbuffer(S, code.data(), code.size(), "@p.lua") == 0) return "";
    std::string msg = lua_tostring(S, -1);
    lua_pop(S, 1);
    return "load error: " + msg;
  }

  static std::string result(lua_State* S) {
    lua_getglobal(S, "result");
    std::string out = lua_isstring(S, -1) ? lua_tostring(S, -1) : "(no result)";
    lua_pop(S, 1);
    return out;
  }

  static std::string describing(const std::string& expr) {
    std::string code = describe;
    return code.replace(code.find("EXPR"), 4, expr);
  }

  // The outcome of expr in the sandboxed state.
  std::string sandboxed(const std::string& expr) {
    std::string code = describing(expr);
    if (std::string err = load(L, code); !err.empty()) return err;
    callResult r = protectedCall(L, 0, 5s);
    if (r.status != 0) return "call error: " + r.message;
    return result(L);
  }

  // The outcome of expr with LuaJIT's own functions.
  std::string original(const std::string& expr) {
    std::string code = describing(expr);
    if (std::string err = load(plain, code); !err.empty()) return err;
    if (lua_pcall(plain, 0, 0, 0) != 0) {
      std::string msg = lua_tostring(plain, -1);
      lua_pop(plain, 1);
      return "call error: " + msg;
    }
    return result(plain);
  }

  callResult run(lua_State* S, const std::string& code, base::Duration budget) {
    if (std::string err = load(S, code); !err.empty()) {
      callResult r;
      r.status = -1;
      r.message = err;
      return r;
    }
    return protectedCall(S, 0, budget);
  }

  TickingClock tick;
  lua_State* L = nullptr;
  lua_State* ticking = nullptr;
  lua_State* plain = nullptr;
};

TEST_F(PatternFunctions, GiveTheSameResultsAndErrorsAsLuaJIT) {
  const char* cases[] = {
      // find: captures, init, plain searches, anchors
      "string.find('THE (quick) fox', '%((%a+)%)')",
      "string.find('hello', 'l+')",
      "string.find('abc', 'b', 2)",
      "string.find('abc', 'b', 3)",
      "string.find('abc', 'c$', -1)",
      "string.find('abc', 'b', -10)",
      "string.find('abc', '', 10)",
      "string.find('abc', 'b', 2.9)",
      "string.find('abc', 'b', -1.5)",
      "string.find('abc', 'b', '2')",
      "string.find('abc', 'b', 1e10)",
      "string.find('abc', 'b', 0/0)",
      "string.find('abc', '^b')",
      "string.find('abc', '^b', 2)",
      "string.find('a.c', '.', 1, true)",
      "string.find('a.c', '.', 1, 0)",
      "string.find('a+b', 'a+', 1, nil)",
      "string.find('a^b', '^b', 1, true)",
      "string.find('ab\\0cd', '\\0c')",
      "string.find('ab\\0cd', '\\0c.')",
      "string.find('abc', 'abcd', 1, true)",
      "string.find('', '')",
      "string.find('', '^$')",
      "string.find(12345, 34)",
      "('hello'):find('l')",
      "string.find('aa', '(a)%1')",
      "string.find('aa', '()%1')",
      "string.find('abab', '(ab)%1$')",
      "string.find('f(a(b)c)d', '%b()')",
      "string.find('f(a(b)c', '%b()')",
      "string.find('  x', '^%s*()')",
      // match: classes, sets, quantifiers, frontiers, position captures
      "string.match('2024-01-05', '(%d+)-(%d+)-(%d+)')",
      "string.match('  trim me  ', '^%s*(.-)%s*$')",
      "string.match('key=val', '(%w+)=(%w+)', -7)",
      "string.match('hello world', '%f[%w]%w+$')",
      "string.match('THE (quick) fox', '%f[%a]%a+%f[%A]', 5)",
      "string.match('a', '()a()')",
      "string.match('aaab', 'a-b')",
      "string.match('abc', 'a.-$')",
      "string.match('x$y', 'x$y')",
      "string.match('x$', 'x$$')",
      "string.match('a]c', '[]]')",
      "string.match('a]c', '[^]]+')",
      "string.match('-', '[a-]')",
      "string.match('b', '[%a-z]')",
      "string.match('xa\\0y', '[^%Z]+')",
      "string.match('xa\\0', 'a%z')",
      "string.match('\\200\\201', '[\\200-\\210]+')",
      "string.match('\\200\\233', '%a+')",
      "string.match('\\t\\n\\v\\f\\r ', '^%s+$')",
      "string.match('\\127\\0\\31', '^%c+$')",
      "string.match('!\"#$%&\\'()*+,-./:;<=>?@[\\\\]^_`{|}~', '^%p+$')",
      "string.match('0123456789abcdefABCDEFg', '^%x+')",
      "string.match(' a~\\127', '%g+')",
      "string.match('aBc', '%L+'), string.match('a.b', '%W'), string.match('a1', '%D')",
      "string.match('aBc', '%u'), string.match('a b', '%S%s%S')",
      "string.match('abc', '((a)(b))')",
      "string.match('aa', '(a)(%1)')",
      "string.match('ab\\0', 'b%z$')",
      "string.match(string.rep('a', 1000) .. 'b', '(.*)b')",
      "string.match(string.rep('a', 1000), '.-b')",
      "string.match(1.5, '%.(%d)')",
      // gmatch: no init, ^ read literally, empty matches move on by one
      "all(string.gmatch('hello world from lua', '%a+'))",
      "all(string.gmatch('k=v, a=b', '(%w+)=(%w+)'))",
      "all(string.gmatch('abc', 'a*'))",
      "all(string.gmatch('^a^a', '^a'))",
      "all(string.gmatch('abc', '()'))",
      "all(('THE (quick) fox'):gmatch('%f[%a]%a+'))",
      // gsub: string, table and function replacements, counts
      "string.gsub('hello world', '(o)', '[%1%0]')",
      "string.gsub('abc', '%w', '%0%0')",
      "string.gsub('abc', '%w', '%%')",
      "string.gsub('abc', '%w', '%.')",
      "string.gsub('abc', 'b', '%')",
      "string.gsub('abc', '()', '%1')",
      "string.gsub('hello', '', '-')",
      "string.gsub('hello', '^', '-')",
      "string.gsub('hello', '$', '-')",
      "string.gsub('hello', 'l*', '-')",
      "string.gsub('abc', '', '-', 2)",
      "string.gsub('hello world', '%w+', '%0 %0', 1)",
      "string.gsub('abcabc', 'b', 'x', 0)",
      "string.gsub('abcabc', 'b', 'x', -1)",
      "string.gsub('abcabc', 'b', 'x', 1.7)",
      "string.gsub('abcabc', 'b', 'x', '1')",
      "string.gsub('abcabc', 'b', 'x', 2^31)",
      "string.gsub(123, 2, 5)",
      "string.gsub('abc', '.', {a = 1, b = true})",
      "string.gsub('abc', '((b))', {b = 'x'})",
      "string.gsub('abc', 'b', setmetatable({}, {__index = function(t, k) return k:upper() end}))",
      "string.gsub('abc', '(a)(b)(c)', function(...) return select('#', ...) end)",
      "string.gsub('abc', 'b', function() return 12.5 end)",
      "string.gsub('abc', 'b', function() return false end)",
      "string.gsub(string.rep('ab', 20), '(a)(b)', '%2%1')",
      "string.gsub('', 'x*', 'y')",
      "('x-y'):gsub('%-', '+')",
      // errors
      "string.find('a', '%')",
      "string.find('a', '[a')",
      "string.find('x', '[a%')",
      "string.find('abc', '[]')",
      "string.find('abc', '[^]')",
      "string.find('a', '(a')",
      "string.find('a', 'a)')",
      "string.find('a', '%1')",
      "string.match('a', '%0')",
      "string.match('aa', '(a%1)')",
      "string.find('a', '%fa')",
      "string.find('a', '%b')",
      "string.find('a', '%ba')",
      "string.find('a', string.rep('()', 33))",
      "string.find(string.rep('a', 50), string.rep('()', 32))",
      "string.find(string.rep('a', 300), string.rep('a?', 199))",
      "string.find(string.rep('a', 300), string.rep('a?', 200))",
      "string.find(string.rep('a', 50000), string.rep('a?', 50000))",
      "all(string.gmatch('abc', '%'))",
      "all(string.gmatch('abc', '(a'))",
      "string.gsub('abc', 'b', '%2')",
      "string.gsub('abc', '(b', '%1')",
      "string.gsub('abc', 'b', {b = {}})",
      "string.gsub('abc', 'b', function() return true end)",
      "string.gsub('abc', 'b', true)",
      "string.gsub('abc', 'b')",
      "string.gsub('abc', 'b', nil, 'x')",
      "string.gsub('abc', 'b', function() error('boom') end)",
      "string.find()",
      "string.find(nil, 'x')",
      "string.find('abc', 'b', {})",
      "('x'):find()",
      "string.match('x')",
      "string.gmatch({}, 'x')",
      "('x'):gsub()",
      "pcall(string.find, 'a', '%')",
  };
  for (const char* expr : cases) EXPECT_EQ(sandboxed(expr), original(expr)) << expr;
}

// The backtracking that never ends: (a*)^40 against 40 a's and no b.
constexpr const char* pathological = "string.rep('a', 40), string.rep('a*', 40) .. 'b'";

TEST_F(PatternFunctions, APathologicalPatternTimesOutInEveryFunctionAndForm) {
  std::string p = pathological;
  const std::string codes[] = {
      "string.find(" + p + ")",
      "string.match(" + p + ")",
      "for m in string.gmatch(" + p + ") do end",
      "string.gsub(" + p + ", 'x')",
      "local s, q = " + p + " s:find(q)",
      // A pcall around each attempt does not keep the plugin running.
      "while true do pcall(string.find, " + p + ") end",
      "while true do pcall(function() return string.find(" + p + ") end) end",
  };
  for (const std::string& code : codes) {
    callResult r = run(L, code, 50ms);
    EXPECT_NE(r.status, 0) << code;
    EXPECT_TRUE(r.timedOut) << code;
  }
  EXPECT_EQ(sandboxed("string.find('abc', 'b')"), "true 2, 2");
}

TEST_F(PatternFunctions, TheTimeOutIsRaisedAtThePluginsLine) {
  callResult r = run(L, "\nlocal x = string.find(" + std::string(pathological) + ")", 50ms);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.message, "p.lua:2: the time limit of this call ran out");
}

// Each kind of long work inside the functions checks the deadline as it goes. On the ticking
// clock the deadline passes after 20 checks; each case does far more checks than that when its
// work is metered and only a few when it is not, and then it ends normally.
TEST_F(PatternFunctions, EveryKindOfLongWorkChecksTheDeadline) {
  struct tc {
    const char* what;
    const char* code;
  } cases[] = {
      {"a large set at every position",
       "string.find(('a'):rep(2000), '[' .. ('b'):rep(2000) .. ']')"},
      {"a balance scan to the end at every position", "string.find(('('):rep(3000), '%b()')"},
      {"long back-references",
       "string.find(('(' .. ('x'):rep(998) .. ')'):rep(1001), '^(%b())' .. ('%1'):rep(1000) .. 'y')"},
      {"a plain search with near misses", "string.find(('a'):rep(20000), ('a'):rep(10000) .. 'b')"},
      {"a long replacement of empty captures",
       "string.gsub(('a'):rep(2000), '(b*)', ('%1'):rep(2000))"},
  };
  for (const tc& c : cases) {
    callResult r = run(ticking, c.code, 20ms);
    EXPECT_NE(r.status, 0) << c.what;
    EXPECT_TRUE(r.timedOut) << c.what;
  }
}

TEST_F(PatternFunctions, WhatGsubBuildsCountsAgainstTheStatesMemory) {
  ctxOf(L).limit = std::size_t(16) << 20;
  callResult r = run(L, "local s = string.gsub(('x'):rep(1048576), 'x', {x = ('y'):rep(100)})", 60s);
  EXPECT_EQ(r.status, LUA_ERRMEM);
  EXPECT_EQ(r.message, "not enough memory");
}

}  // namespace
}  // namespace skylark::sandbox
