// The sampling profile of one state's calls: where the samples land, how frames are named, that
// an API call shows as its leaf, that no other state is ever sampled, and that deadlines still
// end a sampled call. Samples are statistical, so the tests run a call until it has enough of
// them and assert shares, never times.
#include "sandbox/profile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <regex>
#include <string>

#include "sandbox/sandbox.h"

namespace skylark::sandbox {
namespace {

using namespace std::chrono_literals;

// One frame: "NAME (FILE:LINE)" or "[NAME]", no ";" or line break inside.
const std::regex frameShape(R"((?:[^;\n]+ \([^;\n()]+:[0-9]+\)|\[[^;\n\]]+\]))");

bool wellFormed(const std::string& stack) {
  std::size_t from = 0;
  while (true) {
    std::size_t semi = stack.find(';', from);
    if (!std::regex_match(stack.substr(from, semi - from), frameShape)) return false;
    if (semi == std::string::npos) return true;
    from = semi + 1;
  }
}

// Spins in C for 2 ms, as a costly API function does, noted as the guard notes one.
int spinInC(lua_State*) {
  noteApiCall note("draw", "line");
  const auto until = std::chrono::steady_clock::now() + 2ms;
  while (std::chrono::steady_clock::now() < until) {
  }
  return 0;
}

class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    L = newLState(base::RealClock());
    other = newLState(base::RealClock());
    ASSERT_NE(L, nullptr);
    ASSERT_NE(other, nullptr);
    sampleCalls(L, &s);
    lua_pushcfunction(L, guarded<spinInC>);
    lua_setglobal(L, "spin");
  }
  void TearDown() override {
    closeLState(L);
    closeLState(other);
  }

  // Runs code as the top level of S's file `file`.
  callResult top(lua_State* S, const std::string& code, const std::string& file = "hot.lua") {
    EXPECT_EQ(luaL_loadbuffer(S, code.data(), code.size(), ("@" + file).c_str()), 0);
    return protectedCall(S, 0, 5s);
  }
  callResult hook(lua_State* S, const char* name = "on_tick", base::Duration budget = 5s) {
    bool found = false;
    callResult r = callGlobal(S, name, nullptr, 0, budget, found);
    EXPECT_TRUE(found);
    return r;
  }
  // Calls the hook until the profile holds at least n samples (or a generous number of calls
  // has gone by, on a machine too busy to give the call its time).
  void sampleUntil(std::int64_t n, const char* name = "on_tick") {
    for (int i = 0; i < 20000 && s.data().samples < n; ++i) ASSERT_EQ(hook(L, name).status, 0);
    ASSERT_GE(s.data().samples, n);
  }
  std::int64_t samplesOf(const std::string& stack) const {
    auto it = s.data().stacks.find(stack);
    return it == s.data().stacks.end() ? 0 : it->second;
  }

  sampler s{1};
  lua_State* L = nullptr;
  lua_State* other = nullptr;
};

TEST_F(Profile, TheHotFunctionCarriesTheSamplesAndTheCountsAddUp) {
  // hot does 50 times the work of cold.
  ASSERT_EQ(top(L, R"(local function hot() local s = 0 for i = 1, 200000 do s = s + i % 7 end end
local function cold() local s = 0 for i = 1, 4000 do s = s + i % 7 end end
function on_tick() hot() cold() end)").status, 0);
  sampleUntil(200);
  std::int64_t sum = 0;
  for (const auto& [stack, n] : s.data().stacks) {
    EXPECT_TRUE(wellFormed(stack)) << stack;
    EXPECT_EQ(stack.rfind("on_tick (hot.lua:3)", 0), 0u) << stack;
    sum += n;
  }
  EXPECT_EQ(sum, s.data().samples);
  EXPECT_EQ(s.data().lost, 0);
  const std::int64_t hot = samplesOf("on_tick (hot.lua:3);hot (hot.lua:1)");
  const std::int64_t cold = samplesOf("on_tick (hot.lua:3);cold (hot.lua:2)");
  EXPECT_GT(hot * 2, s.data().samples);
  EXPECT_GT(hot, 5 * cold);
  // Every call is recorded, by its hook; its samples add up to the profile's.
  std::int64_t perCall = 0;
  for (const profileData::call& c : s.data().calls) {
    perCall += c.samples;
    if (&c != &s.data().calls.front()) {
      EXPECT_EQ(c.hook, "on_tick");
    }
  }
  EXPECT_EQ(s.data().calls.front().hook, topLevelName);
  EXPECT_EQ(perCall, s.data().samples);
  // A hook the state does not have is no call.
  const std::size_t calls = s.data().calls.size();
  bool found = true;
  EXPECT_EQ(callGlobal(L, "on_unload", nullptr, 0, 5s, found).status, 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(s.data().calls.size(), calls);
}

TEST_F(Profile, FramesAreNamedAsTheInterpreterReportsThem) {
  const struct {
    const char* hook;  // the function of the chunk's own to call as a hook
    const char* stack;  // the stack most of its samples must have
  } cases[] = {
      // The hook is named by its hook, whatever the interpreter calls it.
      {"plain", "plain (hot.lua:2)"},
      // A function with no name, and a name with a ";", a line break and a byte that is not
      // UTF-8 in it.
      {"anonymous", "anonymous (hot.lua:3);? (hot.lua:3)"},
      {"odd", "odd (hot.lua:4);a_b_c\xEF\xBF\xBD (hot.lua:4)"},
      // A C function on the way (a function it calls has no name), and a method.
      {"protected", "protected (hot.lua:5);[pcall];? (hot.lua:1)"},
      {"method", "method (hot.lua:7);run (hot.lua:6)"},
  };
  ASSERT_EQ(top(L, R"(function busy() local s = 0 for i = 1, 100000 do s = s + i % 3 end end
function plain() local s = 0 for i = 1, 100000 do s = s + i % 3 end end
function anonymous() (function() local s = 0 for i = 1, 100000 do s = s + i end end)() end
local t = {} t["a;b\nc\255"] = function() local s = 0 for i = 1, 100000 do s = s + i end end function odd() t["a;b\nc\255"]() end
function protected() pcall(busy) end
local obj = {} function obj:run() local s = 0 for i = 1, 100000 do s = s + i end end
function method() obj:run() end)").status, 0);
  for (const auto& c : cases) {
    const std::int64_t before = s.data().samples;
    const std::int64_t had = samplesOf(c.stack);
    for (int i = 0; i < 20000 && s.data().samples - before < 40; ++i) {
      ASSERT_EQ(hook(L, c.hook).status, 0);
    }
    const std::int64_t got = s.data().samples - before;
    ASSERT_GE(got, 40) << c.hook;
    EXPECT_GT((samplesOf(c.stack) - had) * 2, got) << c.hook;
    if (HasFailure()) {
      for (const auto& [stack, n] : s.data().stacks) std::cerr << stack << " " << n << "\n";
    }
  }
  for (const auto& [stack, n] : s.data().stacks) EXPECT_TRUE(wellFormed(stack)) << stack;
}

TEST_F(Profile, TheTopLevelIsTheMainChunk) {
  for (int i = 0; i < 20000 && s.data().samples < 20; ++i) {
    ASSERT_EQ(top(L, "local s = 0 for i = 1, 200000 do s = s + i end").status, 0);
  }
  ASSERT_GE(s.data().samples, 20);
  EXPECT_EQ(s.data().stacks.size(), 1u);
  EXPECT_EQ(s.data().stacks.begin()->first, "main chunk (hot.lua:0)");
}

TEST_F(Profile, TimeInsideAnApiCallIsItsLeaf) {
  ASSERT_EQ(top(L, "function on_tick() spin() end").status, 0);
  EXPECT_FALSE(sampling());
  sampleUntil(50);
  EXPECT_FALSE(sampling());
  EXPECT_GT(samplesOf("on_tick (hot.lua:1);[draw.line]") * 2, s.data().samples);
}

TEST_F(Profile, AnotherStateIsNeverSampled) {
  ASSERT_EQ(top(L, "function on_tick() local s = 0 for i = 1, 100000 do s = s + i end end").status,
            0);
  ASSERT_EQ(top(other, "function on_tick() local s = 0 for i = 1, 2000000 do s = s + i end end",
                "comp.lua")
                .status,
            0);
  sampleUntil(20);
  // Between the target's calls the other state runs far longer, calling C functions too.
  lua_pushcfunction(other, guarded<spinInC>);
  lua_setglobal(other, "spin");
  ASSERT_EQ(top(other, "function busy() for i = 1, 20 do spin() end end", "comp.lua").status, 0);
  for (int round = 0; round < 5; ++round) {
    const std::int64_t before = s.data().samples;
    ASSERT_EQ(hook(other).status, 0);
    ASSERT_EQ(hook(other, "busy").status, 0);
    EXPECT_EQ(s.data().samples, before);
    ASSERT_EQ(hook(L).status, 0);
  }
  for (const auto& [stack, n] : s.data().stacks) {
    EXPECT_EQ(stack.find("comp.lua"), std::string::npos) << stack;
    EXPECT_EQ(stack.find("[draw.line]"), std::string::npos) << stack;
  }
}

// A sampled call past its deadline is still stopped, however often the profiler's hook takes
// the state's hook mask over while it runs, and with a pcall around the loop.
TEST_F(Profile, DeadlinesStillEndASampledCall) {
  ASSERT_EQ(top(L, R"(function spinning() while true do end end
function catching() while true do pcall(function() while true do end end) end end
function calling() while true do spin() end end)").status, 0);
  for (const char* name : {"spinning", "catching", "calling"}) {
    for (int i = 0; i < 10; ++i) {
      const auto start = std::chrono::steady_clock::now();
      callResult r = hook(L, name, 10ms);
      EXPECT_NE(r.status, 0) << name;
      EXPECT_TRUE(r.timedOut) << name;
      EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << name;
    }
  }
  EXPECT_GT(s.data().samples, 0);
}

}  // namespace
}  // namespace skylark::sandbox
