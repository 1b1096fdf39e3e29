// What the sandbox's boundary costs plain Lua code: a loop of calls, run in a plugin state
// under a deadline (the count hook every few instructions, the call hook that counts the depth)
// beside the same loop in a bare interpreter state with no hook at all, and with a count hook
// alone at the same interval.
#include <benchmark/benchmark.h>

#include <chrono>

#include "base/clock.h"
#include "sandbox/sandbox.h"

namespace {

using namespace skylark;

constexpr const char* calls =
    "local function f(x) return x + 1 end local s = 0 for i = 1, 100000 do s = f(s) end";

void load(lua_State* L, benchmark::State& state) {
  if (luaL_loadstring(L, calls) != 0) state.SkipWithError("compile");
}

// The loop in a plugin state, as a hook runs it.
void BM_CallsInAPluginState(benchmark::State& state) {
  lua_State* L = sandbox::newLState(base::RealClock());
  for (auto _ : state) {
    load(L, state);
    sandbox::callResult r = sandbox::protectedCall(L, 0, std::chrono::seconds(10));
    if (r.status != 0) state.SkipWithError(r.message.c_str());
  }
  state.SetItemsProcessed(state.iterations() * 100000);
  sandbox::closeLState(L);
}
BENCHMARK(BM_CallsInAPluginState);

void noHook(lua_State*, lua_Debug*) {}

// The same loop in a bare state: no hook, or only a count hook at the sandbox's interval.
void BM_CallsInABareState(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  if (state.range(0)) lua_sethook(L, noHook, LUA_MASKCOUNT, sandbox::deadlineCheckEvery);
  for (auto _ : state) {
    load(L, state);
    if (lua_pcall(L, 0, 0, 0) != 0) state.SkipWithError("call");
  }
  state.SetItemsProcessed(state.iterations() * 100000);
  lua_close(L);
}
BENCHMARK(BM_CallsInABareState)->Arg(0)->Arg(1)->ArgName("count_hook");

}  // namespace
