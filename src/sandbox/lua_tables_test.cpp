#include "sandbox/lua_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "sandbox/against_interpreter_test.h"
#include "sandbox/sandbox.h"

namespace skylark::sandbox {
namespace {

// Deterministic inputs: a linear congruential sequence, so both states sort the same values.
const std::string prelude = R"(
  local seed = 12345
  local function rnd(n) seed = (seed * 1103515245 + 12345) % 2147483648 return seed % n end
  local function list(n, range) local t = {} for i = 1, n do t[i] = rnd(range) end return t end
  local function show(t) local s = {} for i = 1, #t do s[i] = tostring(t[i]) end return table.concat(s, ',') end
)";

TEST_F(AgainstTheInterpreter, SortGivesTheSameOrderAndErrors) {
  const char* cases[] = {
      "local t = list(200, 1000) table.sort(t) return show(t)",
      "local t = list(200, 5) table.sort(t) return show(t)",
      "local t = list(300, 1000) table.sort(t, function(a, b) return a > b end) return show(t)",
      // Equal keys under a comparator that sees only part of the value: the order of the rest
      // shows the algorithm.
      "local t = list(100, 1000) table.sort(t, function(a, b) return a % 7 < b % 7 end) return show(t)",
      "local t = {} table.sort(t) return show(t)",
      "local t = {3} table.sort(t) return show(t)",
      "local t = {2, 1} table.sort(t) return show(t)",
      "local t = {3, 1, 2} table.sort(t) return show(t)",
      "local t = {'b', 'a', 'c', 'a'} table.sort(t) return show(t)",
      // Inconsistent comparators: an error, or an order, wherever the interpreter gives one.
      "local t = list(50, 10) table.sort(t, function(a, b) return true end) return show(t)",
      "local t = list(50, 10) table.sort(t, function(a, b) return a <= b end) return show(t)",
      "local t = list(9, 10) table.sort(t, function(a, b) return a <= b end) return show(t)",
      "local t = list(50, 10) table.sort(t, function(a, b) return rnd(2) == 0 end) return show(t)",
      // Argument and comparison errors.
      "table.sort() return ''",
      "table.sort({}, 1) return ''",
      "table.sort({1, 'x', 2}) return ''",
      "local t = {1, 2, 3} table.sort(t, nil) return show(t)",
  };
  for (const char* c : cases) same(prelude + c);
}

TEST_F(AgainstTheInterpreter, ConcatGivesTheSameTextAndErrors) {
  const char* cases[] = {
      "return table.concat({1, 2, 3})",
      "return table.concat({1, 2, 3}, ', ')",
      "return table.concat({1, 2, 3}, ', ', 2)",
      "return table.concat({1, 2, 3}, ', ', 2, 3)",
      "return table.concat({1, 2, 3}, ', ', 3, 2)",
      "return table.concat({'a', 0.1, 1e100, -0}, 7)",
      "return table.concat({}, 'x')",
      "return table.concat({1, true, 3})",
      "return table.concat({1, 2}, ',', 1, 3)",
      "return table.concat({1, 2}, {})",
      "return table.concat()",
      "return table.concat({1, 2, 3}, '', 1.9, 2.9)",
  };
  for (const char* c : cases) same(c);
}

TEST(LongTableCalls, EndAtTheDeadline) {
  lua_State* L = newLState(base::RealClock());
  // The table is built in a call of its own, under a generous budget; sorting or joining its
  // four million numbers then takes far longer than 20 ms in one call.
  ASSERT_EQ(luaL_loadstring(L, "t = {} for i = 1, 4000000 do t[i] = (i * 7919) % 1000003 end"), 0);
  ASSERT_EQ(protectedCall(L, 0, std::chrono::seconds(30)).status, 0);
  for (const char* code : {"table.sort(t)", "local s = table.concat(t, ',')"}) {
    ASSERT_EQ(luaL_loadstring(L, code), 0);
    callResult r = protectedCall(L, 0, std::chrono::milliseconds(20));
    EXPECT_NE(r.status, 0) << code;
    EXPECT_TRUE(r.timedOut) << code << ": " << r.message;
  }
  closeLState(L);
}

}  // namespace
}  // namespace skylark::sandbox
