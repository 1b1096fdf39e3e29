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

  // Runs code and returns the global `result` as text ("" when it is not a string), or the
  // error text when the chunk failed.
  std::string eval(const std::string& code) {
    callResult r = run(code);
    if (r.status != 0) return "error: " + r.message;
    lua_getglobal(L, "result");
    std::string out = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return out;
  }

  lua_State* L = nullptr;
};

TEST_F(Sandbox, RefusedGlobalsRaiseTheirMessageAtThePluginsLine) {
  struct tc {
    const char* code;
    const char* want;
  } cases[] = {
      {"\ndofile('x')",
       "p.lua:2: dofile is not available: plugins are single files with no filesystem access."},
      {"\nloadfile('x')",
       "p.lua:2: loadfile is not available: plugins are single files with no filesystem access."},
      {"\nload('x')", "p.lua:2: load is not available: plugins cannot compile code at runtime."},
      {"\nloadstring('x')",
       "p.lua:2: loadstring is not available: plugins cannot compile code at runtime."},
      {"\nrequire('x')", "p.lua:2: require is not available: a plugin is one self-contained file."},
      {"\nmodule('x')", "p.lua:2: module is not available: a plugin is one self-contained file."},
      {"\ncollectgarbage('x')",
       "p.lua:2: collectgarbage is not available: the host manages memory for all plugins "
       "together."},
      {"\nnewproxy(true)",
       "p.lua:2: newproxy is not available: plugins cannot create userdata, whose finalizers "
       "would run outside any time limit."},
      {"local t = io.open",
       "p.lua:1: io is not available to plugins: they are single files with no filesystem "
       "access — use settings for anything you want to change without editing the file."},
      {"os.x = 1",
       "p.lua:1: os is not available to plugins: use now() for elapsed seconds; there is no "
       "clock, filesystem or process access."},
      {"package()", "p.lua:1: package is not available: a plugin is one self-contained file."},
      {"local d = debug.getinfo",
       "p.lua:1: debug is not available to plugins: it can reach into the host's own state, "
       "straight around the sandbox."},
      {"coroutine.create(print)",
       "p.lua:1: coroutine is not available to plugins: hooks must return promptly."},
  };
  for (const tc& c : cases) EXPECT_EQ(run(c.code).message, c.want) << c.code;
}

// Every global of a fresh plugin state, and what each library holds: anything added or lost
// here changes what a plugin can reach.
TEST_F(Sandbox, TheGlobalsOfAPluginStateAreExactlyThese) {
  const char* listing = R"(
    local function keys(t) local out = {} for k, v in pairs(t) do out[#out + 1] = k .. ':' .. type(v) end
      table.sort(out) return table.concat(out, ' ') end
    result = keys(_G) .. '\n' .. keys(string) .. '\n' .. keys(table) .. '\n' .. keys(math))";
  EXPECT_EQ(eval(listing),
            "_G:table _VERSION:string assert:function collectgarbage:function coroutine:table "
            "debug:table dofile:function error:function gcinfo:function getfenv:function "
            "getmetatable:function io:table ipairs:function load:function loadfile:function "
            "loadstring:function math:table module:function newproxy:function next:function "
            "os:table package:table pairs:function pcall:function print:function "
            "rawequal:function rawget:function rawset:function require:function select:function "
            "setfenv:function setmetatable:function string:table table:table tonumber:function "
            "tostring:function type:function unpack:function xpcall:function\n"
            "byte:function char:function dump:function find:function format:function "
            "gmatch:function gsub:function len:function lower:function match:function "
            "rep:function reverse:function sub:function upper:function\n"
            "concat:function foreach:function foreachi:function getn:function insert:function "
            "maxn:function move:function remove:function sort:function\n"
            "abs:function acos:function asin:function atan2:function atan:function "
            "ceil:function cos:function cosh:function deg:function exp:function floor:function "
            "fmod:function frexp:function huge:number ldexp:function log10:function "
            "log:function max:function min:function modf:function pi:number pow:function "
            "rad:function random:function randomseed:function sin:function sinh:function "
            "sqrt:function tan:function tanh:function");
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
      // An instruction that is not a call: an interned concatenation.
      "local s = string.rep('x', 65536) while true do local u = s .. s end",
      // Library calls that each take a while, in a loop.
      "local s = string.rep('x', 1048576) while true do local u = s:upper() end",
      "local s = string.rep('x', 1048576) while true do pcall(string.lower, s) end",
  };
  for (const char* code : loops) {
    callResult r = run(code, 20ms);
    EXPECT_NE(r.status, 0) << code;
    EXPECT_TRUE(r.timedOut) << code;
  }
  // A state that timed out runs normally on its next call.
  EXPECT_EQ(eval("result = 'fine'"), "fine");
}

TEST_F(Sandbox, CallGlobalCallsTheNamedFunctionWhateverWasCalledBefore) {
  ASSERT_EQ(eval("calls = '' "
                 "function a() calls = calls .. 'a' end "
                 "function b() calls = calls .. 'b' end "
                 "function a_function_whose_name_is_long_enough() calls = calls .. 'L' end "
                 "result = 'ok'"),
            "ok");
  // Names repeat and alternate, a long one among them; a missing name is found to be missing.
  const char* names[] = {"a", "a", "b", "a_function_whose_name_is_long_enough", "b", "missing",
                         "a"};
  std::string missing;
  for (const char* name : names) {
    bool found = false;
    callResult r = callGlobal(L, name, nullptr, 0, 2s, found);
    EXPECT_EQ(r.status, 0) << name;
    if (!found) missing += name;
  }
  EXPECT_EQ(missing, "missing");
  EXPECT_EQ(eval("result = calls"), "aabLba");
}

// A clock whose cheap reading has stalled at its creation while the precise one runs on, as a
// kernel's coarse clock would if its ticks stopped: the deadline still ends the call, through the
// precise reading every so many checks.
class stalledCoarseClock : public base::Clock {
 public:
  base::TimePoint Now() const override { return base::RealClock().Now(); }
  base::TimePoint CoarseNow() const override { return stalled; }
  void Sleep(base::Duration) override {}

 private:
  base::TimePoint stalled = base::RealClock().Now();
};

TEST(SandboxDeadline, EndsTheCallWhenTheCoarseClockStalls) {
  stalledCoarseClock clock;
  lua_State* L = newLState(clock);
  ASSERT_NE(L, nullptr);
  // Lua instructions (the count hook) and API calls (the guard's check) both end in time.
  for (const char* code : {"while true do end", "while true do tonumber('1') end"}) {
    ASSERT_EQ(luaL_loadstring(L, code), 0);
    const auto start = std::chrono::steady_clock::now();
    callResult r = protectedCall(L, 0, 20ms);
    EXPECT_TRUE(r.timedOut) << code;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << code;
  }
  closeLState(L);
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
  EXPECT_LT(ctxOf(L).used(), std::size_t(16) << 20);  // the unreachable table was collected
  EXPECT_EQ(eval("result = 'still works'"), "still works");
}

// The call depth, at its boundary: a chunk is frame 1, each Lua function called from it or from
// C code counts one more, C functions (pcall, gsub, sort, tostring, string.format) count none,
// and the frame past 256 is a catchable "stack overflow".
TEST_F(Sandbox, CallDepthStopsAtItsLimitWhateverCallsBack) {
  struct tc {
    const char* name;
    const char* recurse;  // defines go(), which recurses while counting levels in n
    const char* want;     // pcall(go)'s outcome and the levels reached
  } cases[] = {
      {"plain recursion", "function go() n = n + 1 go() end", "false 255 stack overflow"},
      {"__index", "local t = setmetatable({}, {__index = function(t, k) n = n + 1 return t[k] end}) "
                  "function go() return t.x end", "false 254 stack overflow"},
      {"__tostring via string.format",
       "local t = setmetatable({}, {__tostring = function(s) n = n + 1 return string.format('%s', s) end}) "
       "function go() return tostring(t) end", "false 255 stack overflow"},  // go's frame is reused
      {"sort comparator",
       "local function cmp(a, b) n = n + 1 table.sort({2, 1}, cmp) return a < b end "
       "function go() table.sort({2, 1}, cmp) end", "false 254 stack overflow"},
      {"pcall", "function go() n = n + 1 pcall(go) end", "true 255 nil"},
      // Each go is dropped for the pcall it tail-calls: the pcalls, each called by a pcall,
      // keep its place.
      {"tail-called pcall", "function go() n = n + 1 return pcall(go) end", "true 255 true"},
      {"gsub replacement", "local function f(s) n = n + 1 return (s:gsub('.', f)) end "
                           "function go() f('a') end", "false 254 stack overflow"},
      // The frame past the limit fails inside the handler, which xpcall reports as an error in
      // error handling, so the levels unwind one by one without error.
      {"xpcall handler", "local function h() n = n + 1 xpcall(error, h) end function go() h() end",
       "true 254 nil"},
  };
  for (const tc& c : cases) {
    std::string code = std::string(c.recurse) +
                       " n = 0 local ok, e = pcall(go) result = tostring(ok) .. ' ' .. n .. ' ' .. "
                       "tostring(e):gsub('^p.lua:%d+: ', '')";
    EXPECT_EQ(eval(code), c.want) << c.name;
  }
  // The deepest plain recursion that succeeds (the chunk and 255 levels of d), and one more.
  const char* deep = "local function d(k) if k > 0 then d(k - 1) end end ";
  EXPECT_EQ(eval(std::string(deep) + "local ok = pcall(d, 254) result = tostring(ok)"), "true");
  EXPECT_EQ(eval(std::string(deep) + "local ok, e = pcall(d, 255) result = tostring(ok) .. ' ' .. e"),
            "false p.lua:1: stack overflow");
  // Calls made at every level from different stack slots, before and after the recursion,
  // leave the boundary where it was.
  const char* varied = "local function d(k) local x = tostring(k) local a, b, c = 1, 2, tostring(k) "
                       "if k > 0 then d(k - 1) end local e, f = select(2, 1, 2), math.abs(k) end ";
  EXPECT_EQ(eval(std::string(varied) + "for i = 1, 3 do pcall(d, 254) end local ok = pcall(d, 254) "
                                       "local ok2 = pcall(d, 255) result = tostring(ok) .. ' ' .. tostring(ok2)"),
            "true false");
  // A tail call reuses its frame: a loop of a million tail calls runs.
  EXPECT_EQ(eval("local function t(k) if k == 0 then return 'done' end return t(k - 1) end "
                 "result = t(1000000)"),
            "done");
  // After an overflow was caught the count is right again.
  EXPECT_EQ(eval(std::string(deep) + "pcall(d, 300) d(250) result = 'again'"), "again");
}

}  // namespace
}  // namespace skylark::sandbox
