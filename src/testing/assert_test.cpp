#include "testing/assert.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/clock.h"
#include "sandbox/sandbox.h"

namespace larkbench::testing {
namespace {

using namespace std::chrono_literals;
namespace sandbox = skylark::sandbox;

// What a snippet of a test file did: passed, failed an assertion (its message and detail) or
// raised something else (its text).
struct outcome {
  std::string kind;  // "pass", "fail" or "error"
  std::string message;
  std::string detail;
};

// A sandboxed state with the assert global installed, as a test file's state has it, that runs
// snippets as the test file t_test.lua.
class Assert : public ::testing::Test {
 protected:
  void SetUp() override {
    L = sandbox::newLState(skylark::base::RealClock());
    ASSERT_NE(L, nullptr);
    ASSERT_FALSE(sandbox::compile(L, "assert = (...)()", "=install"));
    ASSERT_FALSE(sandbox::compile(L, std::string(skylark::embedded::testAssert()), "=assert"));
    sandbox::callResult r = sandbox::protectedCall(L, 1, 5s);
    ASSERT_EQ(r.status, 0) << r.message;
  }
  void TearDown() override { sandbox::closeLState(L); }

  // Runs code as the test file, under a harness that catches what it raises the way the test
  // runner does: a table with assertion = true is a failure, anything else an error.
  outcome run(const std::string& code) {
    static const char* harness = R"(
      local ok, e = pcall(...)
      if ok then
        kind = "pass"
      elseif type(e) == "table" and rawget(e, "assertion") == true then
        kind, message, detail = "fail", rawget(e, "message"), rawget(e, "detail")
      else
        kind, message = "error", tostring(e)
      end)";
    outcome o;
    if (auto err = sandbox::compile(L, harness, "=harness")) return {"harness", err->msg, ""};
    if (auto err = sandbox::compile(L, code, "@t_test.lua")) {
      lua_pop(L, 1);
      return {"syntax", err->msg, ""};
    }
    sandbox::callResult r = sandbox::protectedCall(L, 1, 10s);
    if (r.status != 0) return {"harness", r.message, ""};
    o.kind = global("kind");
    o.message = global("message");
    o.detail = global("detail");
    return o;
  }

  std::string global(const char* name) {
    lua_getglobal(L, name);
    std::string s = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "<not a string>";
    lua_pop(L, 1);
    return s;
  }

  lua_State* L = nullptr;
};

TEST_F(Assert, PassingFormsReturnQuietly) {
  const char* cases[] = {
      "assert(true)",
      "local a, b, c = assert(1, 'm', 3); if a ~= 1 or b ~= 'm' or c ~= 3 then error('lost') end",
      "assert.equal(1, 1)",
      "assert.equals('a', 'a')",
      "local t = {}; assert.are.equal(t, t)",
      "assert.is.equal(true, true)",
      "assert.same({1, {a = 2}, b = 'x'}, {1, {a = 2}, b = 'x'})",
      "assert.are.same(3, 3)",
      "assert.is_true(true)",
      "assert.is_false(false)",
      "assert.truthy(0)",
      "assert.falsy(nil)",
      "assert.is_nil(nil)",
      "assert.matches('^ab', 'abc')",
      "assert.matches('^1', 12)",
      "assert.has_error(function() error('boom') end)",
      "assert.has_error(function() error('boom') end, 'boom')",
      "assert.has_error(function() error('boom', 0) end, 'boom')",
      "assert.has_error(function() error({code = 1}) end, {code = 1})",
      "assert.has_error(function() assert.equal(1, 2) end, 'Expected objects to be equal.')",
      "assert.contains({1, 2}, 2)",
      "assert.contains({1, {2}}, {2})",
      "assert.contains({[1] = 'a', [5] = 'e'}, 'e')",
      // Negations, spelt every way.
      "assert.is_not.equal(1, 2)",
      "assert.not_equal(1, 2)",
      "assert.are_not.same({1}, {2})",
      "assert.are_not.same({1}, {1, 2})",
      "assert.is_not.is_true(1)",
      "assert.is_not_nil(false)",
      "assert.is_not.falsy(0)",
      "assert.has_no.error(function() end)",
      "assert.has_no_errors(function() end)",
      "assert.has_no.error(function() error('x') end, 'y')",
      "assert.is_not.matches('^b', 'abc')",
      "assert.is_not.matches('x', nil)",
      "assert.does_not.contain({1}, 2)",
      "assert.does_not.contain({{1}}, {2})",
      "assert.is.is_not.is.equal(1, 2)",
      "assert.not_not_equal(1, 1)",
      // NaN equals nothing, itself included.
      "assert.not_equal(0/0, 0/0)",
      "assert.are_not.same({0/0}, {0/0})",
      // Cycles end.
      "local a = {1}; a.me = a; local b = {1}; b.me = b; assert.same(a, b)",
      "local a = {}; a[1] = {a}; local b = {}; b[1] = {b}; assert.same(a, b)",
      // A nesting far deeper than any call stack is compared like any other.
      "local a, b = {}, {}; local x, y = a, b\n"
      "for i = 1, 2000 do x.n, y.n = {}, {}; x, y = x.n, y.n end\n"
      "assert.same(a, b); x.v = 1; assert.are_not.same(a, b)",
  };
  for (const char* code : cases) {
    outcome o = run(code);
    EXPECT_EQ(o.kind, "pass") << code << "\n" << o.message << "\n" << o.detail;
  }
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

TEST_F(Assert, FailuresRaiseTheMessageAndDetailAtTheTestsLine) {
  struct tc {
    const char* code;
    const char* message;
    std::string detail;
  } cases[] = {
      {"assert.equal(1, 2)", "t_test.lua:1: Expected objects to be equal.",
       "Passed in:\n(number) 2\nExpected:\n(number) 1"},
      {"\n\nassert.are.same({1, {a = 2}}, {1, {a = 3}})",
       "t_test.lua:3: Expected objects to be the same.",
       "Passed in:\n(table) {\n  [1] = 1\n  [2] = {\n    [\"a\"] = 3\n  }\n}\n"
       "Expected:\n(table) {\n  [1] = 1\n  [2] = {\n    [\"a\"] = 2\n  }\n}\n"
       "Differs at: [2][\"a\"]"},
      {"assert.same({}, 'x')", "t_test.lua:1: Expected objects to be the same.",
       "Passed in:\n(string) \"x\"\nExpected:\n(table) {}"},
      {"assert.is_true(1)", "t_test.lua:1: Expected to be true.", "Passed in:\n(number) 1"},
      {"assert.is_false(nil)", "t_test.lua:1: Expected to be false.", "Passed in:\n(nil) nil"},
      {"assert.truthy(false)", "t_test.lua:1: Expected to be truthy.",
       "Passed in:\n(boolean) false"},
      {"assert.falsy(0)", "t_test.lua:1: Expected to be falsy.", "Passed in:\n(number) 0"},
      {"assert.is_nil('x')", "t_test.lua:1: Expected to be nil.", "Passed in:\n(string) \"x\""},
      {"assert.matches('^b', 'abc')", "t_test.lua:1: Expected the text to match the pattern.",
       "Passed in:\n(string) \"abc\"\nPattern:\n(string) \"^b\""},
      {"assert.has_error(function() end)", "t_test.lua:1: Expected an error.",
       "Caught:\nno error"},
      {"assert.has_error(function() error('boom') end, 'bam')",
       "t_test.lua:1: Expected a different error.",
       "Caught:\n(string) \"t_test.lua:1: boom\"\nExpected:\n(string) \"bam\""},
      {"assert.contains({1, 2}, 3)", "t_test.lua:1: Expected the list to contain the value.",
       "List:\n(table) {\n  [1] = 1\n  [2] = 2\n}\nValue:\n(number) 3"},
      // Negations.
      {"assert.is_not.equal(1, 1)", "t_test.lua:1: Expected objects to not be equal.",
       "Passed in:\n(number) 1\nDid not expect:\n(number) 1"},
      {"assert.are_not.same({}, {})", "t_test.lua:1: Expected objects to not be the same.",
       "Passed in:\n(table) {}\nDid not expect:\n(table) {}"},
      {"assert.is_not.is_true(true)", "t_test.lua:1: Expected to not be true.",
       "Passed in:\n(boolean) true"},
      {"assert.is_not_nil(nil)", "t_test.lua:1: Expected to not be nil.",
       "Passed in:\n(nil) nil"},
      {"assert.has_no.error(function() error('boom', 0) end)",
       "t_test.lua:1: Expected no error.", "Caught:\n(string) \"boom\""},
      {"assert.has_no.error(function() error('boom', 0) end, 'boom')",
       "t_test.lua:1: Expected no error.",
       "Caught:\n(string) \"boom\"\nDid not expect:\n(string) \"boom\""},
      {"assert.is_not.matches('^a', 'abc')",
       "t_test.lua:1: Expected the text to not match the pattern.",
       "Passed in:\n(string) \"abc\"\nPattern:\n(string) \"^a\""},
      {"assert.does_not.contain({1}, 1)",
       "t_test.lua:1: Expected the list to not contain the value.",
       "List:\n(table) {\n  [1] = 1\n}\nValue:\n(number) 1"},
      // A bad pattern fails either way.
      {"assert.is_not.matches('[a', 'abc')", "t_test.lua:1: Expected a valid pattern.",
       "Passed in:\n(string) \"abc\"\nPattern:\n(string) \"[a\"\n"
       "Error:\nmalformed pattern (missing ']')"},
      // The author's own message replaces the form's.
      {"assert.equal(1, 2, 'life after the hit')", "t_test.lua:1: life after the hit",
       "Passed in:\n(number) 2\nExpected:\n(number) 1"},
      {"assert.has_error(function() end, 'boom', 'mine')", "t_test.lua:1: mine",
       "Caught:\nno error\nExpected:\n(string) \"boom\""},
      {"assert.is_not_nil(nil, 42)", "t_test.lua:1: 42", "Passed in:\n(nil) nil"},
      // Lua's plain assert.
      {"assert(false)", "t_test.lua:1: assertion failed!", "Passed in:\n(boolean) false"},
      {"assert(nil, 'why')", "t_test.lua:1: why", "Passed in:\n(nil) nil"},
      {"assert(false, {1})", "t_test.lua:1: assertion failed!",
       "Passed in:\n(boolean) false\nMessage:\n(table) {\n  [1] = 1\n}"},
      // The line is the test's, however deep in the test and however the form is spelt.
      {"local function helper()\n  assert.is.equal(1, 2)\nend\nhelper()",
       "t_test.lua:2: Expected objects to be equal.",
       "Passed in:\n(number) 2\nExpected:\n(number) 1"},
      {"local x = 1\nlocal isnt = assert.is_not\nisnt.equal(x, 1)",
       "t_test.lua:3: Expected objects to not be equal.",
       "Passed in:\n(number) 1\nDid not expect:\n(number) 1"},
      // How values are shown: quoting, exact fractions, NaN, sorted keys of every kind.
      {"assert.equal('a\\n\"b\"\\0\\\\', 0.1)", "t_test.lua:1: Expected objects to be equal.",
       "Passed in:\n(number) 0.10000000000000001\nExpected:\n(string) \"a\\n\\\"b\\\"\\000\\\\\""},
      {"assert.equal(0/0, 1e300)", "t_test.lua:1: Expected objects to be equal.",
       "Passed in:\n(number) 1.0000000000000001e+300\nExpected:\n(number) nan"},
      {"assert.is_nil({[true] = 1, b = 2, a = 3, [2] = 4, [-1.5] = 5, [1] = 6, [false] = 7})",
       "t_test.lua:1: Expected to be nil.",
       "Passed in:\n(table) {\n  [-1.5] = 5\n  [1] = 6\n  [2] = 4\n  [\"a\"] = 3\n  [\"b\"] = 2\n"
       "  [false] = 7\n  [true] = 1\n}"},
      {"assert.equal({1}, {1})", "t_test.lua:1: Expected objects to be equal.",
       "Passed in:\n(table) {\n  [1] = 1\n}\nExpected:\n(table) {\n  [1] = 1\n}\n"
       "They are two tables with the same contents: assert.same compares contents."},
      // Cycles appear as references to where the table was shown first.
      {"local a = {1}; a.me = a; a.sub = {}; a.sub.back = a.sub; a.sub.top = a\nassert.is_nil(a)",
       "t_test.lua:2: Expected to be nil.",
       "Passed in:\n(table) {\n  [1] = 1\n  [\"me\"] = <cycle: top>\n  [\"sub\"] = {\n"
       "    [\"back\"] = <cycle: top[\"sub\"]>\n    [\"top\"] = <cycle: top>\n  }\n}"},
      // A long string is cut, never inside a UTF-8 sequence.
      {"assert.is_nil('a' .. ('\\195\\169'):rep(150))", "t_test.lua:1: Expected to be nil.",
       "Passed in:\n(string) \"a" + repeat("\xC3\xA9", 99) + "\xE2\x80\xA6\" (301 bytes)"},
  };
  for (const tc& c : cases) {
    outcome o = run(c.code);
    EXPECT_EQ(o.kind, "fail") << c.code << "\n" << o.message;
    EXPECT_EQ(o.message, c.message) << c.code;
    EXPECT_EQ(o.detail, c.detail) << c.code;
  }
}

TEST_F(Assert, MisusesAndUnknownNamesAreErrorsAtTheTestsLine) {
  struct tc {
    const char* code;
    const char* error;
  } cases[] = {
      {"\nassert.equl(1, 1)", "t_test.lua:2: assert.equl: no such assertion"},
      {"assert.is_not.equl(1)", "t_test.lua:1: assert.is_not.equl: no such assertion"},
      {"assert.is_not(1)", "t_test.lua:1: assert.is_not: no such assertion"},
      {"assert.equal_not(1, 2)", "t_test.lua:1: assert.equal_not: no such assertion"},
      {"assert.is__true(true)", "t_test.lua:1: assert.is__true: no such assertion"},
      {"assert[1](true)", "t_test.lua:1: assert[1]: no such assertion"},
      {"assert.has_error(42)",
       "t_test.lua:1: assert.has_error: argument 1 must be a function to call, got (number) 42"},
      {"assert.contains('abc', 'a')",
       "t_test.lua:1: assert.contains: argument 1 must be a table to search, got (string) "
       "\"abc\""},
  };
  for (const tc& c : cases) {
    outcome o = run(c.code);
    EXPECT_EQ(o.kind, "error") << c.code;
    EXPECT_EQ(o.message, c.error) << c.code;
  }
}

// A table whose every metamethod raises (and counts) is shown and compared by raw access alone.
TEST_F(Assert, HostileMetatablesNeverRun) {
  outcome o = run(R"(
    touched = 0
    local function boom() touched = touched + 1; error("a metamethod ran") end
    local mt = {__metatable = "locked"}
    for _, e in ipairs({"__index", "__newindex", "__eq", "__lt", "__le", "__len", "__tostring",
                        "__pairs", "__ipairs", "__call", "__concat", "__unm", "__add"}) do
      mt[e] = boom
    end
    local h = setmetatable({1, "x", k = setmetatable({2}, mt)}, mt)
    local h2 = setmetatable({1, "x", k = setmetatable({2}, mt)}, mt)
    assert.same(h, h2)
    assert.not_equal(h, h2)
    assert.contains({h}, h2)
    assert.has_error(function() error(h) end, h2)
    assert.are.same(h, {1, "x", k = {3}}))");
  EXPECT_EQ(o.kind, "fail") << o.message;
  EXPECT_EQ(o.message, "t_test.lua:15: Expected objects to be the same.");
  EXPECT_EQ(o.detail,
            "Passed in:\n(table) {\n  [1] = 1\n  [2] = \"x\"\n  [\"k\"] = {\n    [1] = 3\n  }\n}\n"
            "Expected:\n(table) {\n  [1] = 1\n  [2] = \"x\"\n  [\"k\"] = {\n    [1] = 2\n  }\n}\n"
            "Differs at: [\"k\"][1]");
  lua_getglobal(L, "touched");
  EXPECT_EQ(lua_tonumber(L, -1), 0);
  lua_pop(L, 1);
}

// Huge and deep tables give a bounded dump: the first keys in order, then how many are left.
TEST_F(Assert, DumpsOfHugeAndDeepTablesStayBounded) {
  struct tc {
    const char* code;
    const char* first;  // how the dump begins
    const char* more;   // a marker of what was left out
  } cases[] = {
      {"local t = {}; for i = 1, 100000 do t[i] = i end\nassert.is_nil(t)",
       "Passed in:\n(table) {\n  [1] = 1\n  [2] = 2\n  [3] = 3\n", " more)\n}"},
      // Inserted backwards, with string keys: the order is still the keys'.
      {"local t = {}; for i = 100000, 1, -1 do t['k' .. i] = {i} end\nassert.is_nil(t)",
       "Passed in:\n(table) {\n  [\"k1\"] = {\n    [1] = 1\n  }\n  [\"k10\"] = {\n", " more)\n}"},
      {"local t = {}; local x = t; for i = 1, 100000 do x.n = {}; x = x.n end\nassert.is_nil(t)",
       "Passed in:\n(table) {\n  [\"n\"] = {\n    [\"n\"] = {\n", "{...}"},
  };
  for (const tc& c : cases) {
    outcome o = run(c.code);
    ASSERT_EQ(o.kind, "fail") << c.code << "\n" << o.message;
    EXPECT_EQ(o.detail.rfind(c.first, 0), 0u) << o.detail.substr(0, 300);
    EXPECT_NE(o.detail.find(c.more), std::string::npos) << c.code;
    EXPECT_LT(o.detail.size(), 64000u) << c.code;
    int lines = 0;
    for (char ch : o.detail) lines += ch == '\n';
    EXPECT_LT(lines, 300) << c.code;
  }
}

// The difference found in tables nested past the dump's depth is named with a cut path.
TEST_F(Assert, DeepDifferencesNameACutPath) {
  outcome o = run(
      "local a, b = {}, {}; local x, y = a, b\n"
      "for i = 1, 50 do x.n, y.n = {}, {}; x, y = x.n, y.n end\n"
      "x.v = 1\nassert.same(a, b)");
  ASSERT_EQ(o.kind, "fail") << o.message;
  EXPECT_EQ(o.message, "t_test.lua:4: Expected objects to be the same.");
  std::string tail = "\nDiffers at: [\"n\"][\"n\"][\"n\"][\"n\"][\"n\"][\"n\"][\"n\"][\"n\"]...";
  ASSERT_GE(o.detail.size(), tail.size());
  EXPECT_EQ(o.detail.substr(o.detail.size() - tail.size()), tail);
}

}  // namespace
}  // namespace larkbench::testing
