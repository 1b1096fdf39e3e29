// The limits (what the bare interpreter spends) and the host's figures for the same work, as
// benchmarks and as the interleaved ratio table of ratios.h.
#include "ratios.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/clock.h"
#include "plugin/host.h"
#include "sandbox/sandbox.h"

namespace larkbench::bench {

namespace {

using skylark::plugin::Host;

// The draw calls one tick of the drawing measure makes: as many as a tick may record, so that
// every call is recorded, cleaned and published.
constexpr int callsPerTick = 2000;
const char* const lineLoop =
    "for i = 1, 2000 do draw.line(i, i, i + 1, i + 1) end";

// A state as an embedder of the bare interpreter makes it: the standard libraries, the JIT
// compiler off (as in every plugin state), no hook, no allocator of its own.
struct bareState {
  bareState() {
    L = luaL_newstate();
    luaL_openlibs(L);
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  }
  ~bareState() { lua_close(L); }
  bareState(const bareState&) = delete;
  bareState& operator=(const bareState&) = delete;

  // Compiles "return function() body end" and keeps the function.
  int keep(const std::string& body) {
    std::string chunk = "return function() " + body + " end";
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) std::abort();
    return luaL_ref(L, LUA_REGISTRYINDEX);
  }
  void call(int ref) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (lua_pcall(L, 0, 0, 0) != 0) std::abort();
  }
  lua_State* L;
};

void noHook(lua_State*, lua_Debug*) {}

// The least a C function drawing a line must do: check its four numbers.
int checkFour(lua_State* L) {
  for (int i = 1; i <= 4; ++i) benchmark::DoNotOptimize(luaL_checknumber(L, i));
  return 0;
}

// A host over a temporary folder holding one enabled plugin whose on_tick runs body.
struct oneHost {
  explicit oneHost(const std::string& body) {
    char tmpl[] = "/tmp/larkbench-ratios-XXXXXX";
    dir = mkdtemp(tmpl);
    std::ofstream(dir + "/p.lua") << "function on_tick() " << body << " end\n";
    skylark::plugin::Options o;
    o.Dir = dir;
    o.Log = [](const std::string&, const skylark::base::Args&) {};
    host = Host::New(o);
    host->Load();
    for (auto& p : host->Plugins()) host->SetEnabled(*p, true);
  }
  ~oneHost() {
    host->Close();
    std::filesystem::remove_all(dir);
  }
  oneHost(const oneHost&) = delete;
  oneHost& operator=(const oneHost&) = delete;
  std::string dir;
  std::unique_ptr<Host> host;
};

// The bare call: lua_pcall of an empty function.
work bareCall() {
  auto s = std::make_shared<bareState>();
  int f = s->keep("");
  return [s, f](std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) s->call(f);
  };
}

// The armed call: the bare call with a count hook armed before and cleared after, between two
// clock reads, the least any deadline-bounded call costs.
work armedCall() {
  auto s = std::make_shared<bareState>();
  int f = s->keep("");
  return [s, f](std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) {
      auto start = std::chrono::steady_clock::now();
      lua_sethook(s->L, noHook, LUA_MASKCOUNT, skylark::sandbox::deadlineCheckEvery);
      s->call(f);
      lua_sethook(s->L, nullptr, 0, 0);
      benchmark::DoNotOptimize(std::chrono::steady_clock::now() - start);
    }
  };
}

// The four-number call: the drawing loop in a bare state whose draw.line only checks its four
// numbers; one iteration is one tick's loop.
work fourNumberCalls() {
  auto s = std::make_shared<bareState>();
  lua_createtable(s->L, 0, 1);
  lua_pushcfunction(s->L, checkFour);
  lua_setfield(s->L, -2, "line");
  lua_setglobal(s->L, "draw");
  int f = s->keep(lineLoop);
  return [s, f](std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) s->call(f);
  };
}

// A loop of Lua function calls, the depth hook's whole load: in a bare state, and in a plugin
// state under a deadline (the count hook and the call hook armed, as for a hook call).
const char* const callLoop =
    "local function f(x) return x + 1 end local s = 0 for i = 1, 1000 do s = f(s) end";
constexpr int callsPerLoop = 1000;

work bareCalls() {
  auto s = std::make_shared<bareState>();
  int f = s->keep(callLoop);
  return [s, f](std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) s->call(f);
  };
}

work sandboxedCalls() {
  struct state {
    state() : L(skylark::sandbox::newLState(skylark::base::RealClock())) {
      std::string chunk = std::string("return function() ") + callLoop + " end";
      if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) std::abort();
      ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~state() { skylark::sandbox::closeLState(L); }
    lua_State* L;
    int ref;
  };
  auto s = std::make_shared<state>();
  return [s](std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) {
      lua_rawgeti(s->L, LUA_REGISTRYINDEX, s->ref);
      skylark::sandbox::protectedCall(s->L, 0, std::chrono::seconds(10));
    }
  };
}

// A tick that makes 2000 calls (a C function and a Lua one in turn) from a given call depth:
// the depth count's cost must not grow with the depth.
std::string callsAtDepth(int depth) {
  return "local function f(x) return x end "
         "local function at(d) if d > 0 then return at(d - 1) + 0 end "
         "for i = 1, 1000 do f(math.abs(i)) end return 0 end at(" + std::to_string(depth) + ")";
}
constexpr int callsAtDepthPerTick = 2000;

// The same calls at depth 245 in a bare state, with no hook or with an empty call hook: the
// least the interpreter's call events cost, the floor of any depth count made of them.
work bareCallsAtDepth(bool hooked) {
  auto s = std::make_shared<bareState>();
  int f = s->keep(callsAtDepth(245));
  return [s, f, hooked](std::int64_t n) {
    if (hooked) lua_sethook(s->L, noHook, LUA_MASKCALL, 0);
    for (std::int64_t i = 0; i < n; ++i) s->call(f);
    lua_sethook(s->L, nullptr, 0, 0);
  };
}

work steps(const std::string& body) {
  auto h = std::make_shared<oneHost>(body);
  return [h](std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) h->host->Step();
  };
}

// The benchmark form of a piece of work.
void run(benchmark::State& state, const work& w, int itemsPerIteration) {
  for (auto _ : state) w(1);
  state.SetItemsProcessed(state.iterations() * itemsPerIteration);
}

void BM_Limit_BareCall(benchmark::State& state) { run(state, bareCall(), 1); }
void BM_Limit_ArmedCall(benchmark::State& state) { run(state, armedCall(), 1); }
void BM_Limit_FourNumberCalls(benchmark::State& state) {
  run(state, fourNumberCalls(), callsPerTick);
}
void BM_Host_StepEmptyTick(benchmark::State& state) { run(state, steps(""), 1); }
void BM_Host_StepDrawLines(benchmark::State& state) {
  run(state, steps(lineLoop), callsPerTick);
}
BENCHMARK(BM_Limit_BareCall);
BENCHMARK(BM_Limit_ArmedCall);
BENCHMARK(BM_Host_StepEmptyTick);
BENCHMARK(BM_Limit_FourNumberCalls);
BENCHMARK(BM_Host_StepDrawLines);

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double timed(const work& w, std::int64_t n) {
  double start = threadSeconds();
  w(n);
  return threadSeconds() - start;
}

// Iterations that keep the limit busy for about target seconds.
std::int64_t iterationsFor(const work& w, double target) {
  std::int64_t n = 1;
  for (;;) {
    double t = timed(w, n);
    if (t >= target / 10 || n >= (std::int64_t(1) << 40)) {
      return std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(n) * target / t));
    }
    n *= 10;
  }
}

struct spread {
  double median, low, high;
};

spread of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  double median = v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
  return {median, v.front(), v.back()};
}

}  // namespace

std::vector<measure> measures() {
  return {
      {"Host::Step, one plugin, empty on_tick", "armed call", 2.0, 1, armedCall(), steps("")},
      {"draw.line(x1, y1, x2, y2), per call", "four-number C call", 2.0, callsPerTick,
       fourNumberCalls(), steps(lineLoop)},
      {"2000 calls at depth 245, per call", "the same at depth 5", 2.0, callsAtDepthPerTick,
       steps(callsAtDepth(5)), steps(callsAtDepth(245))},
      {"(those calls under an empty call hook)", "the same, no hook", 0, callsAtDepthPerTick,
       bareCallsAtDepth(false), bareCallsAtDepth(true)},
      {"(the armed call itself)", "bare call", 0, 1, bareCall(), armedCall()},
      {"(a Lua call under the sandbox's hooks)", "Lua call, no hook", 0, callsPerLoop,
       bareCalls(), sandboxedCalls()},
  };
}

int printRatios(int rounds) {
  std::vector<measure> ms = measures();
  std::printf("%d interleaved rounds a measure, thread CPU time; ratio = larkbench / limit, "
              "median [lowest, highest]\n\n",
              rounds);
  std::printf("%-44s %-20s %10s %10s %22s %6s\n", "measure", "limit", "limit", "larkbench",
              "ratio", "goal");
  bool allMet = true;
  for (measure& m : ms) {
    // Both sides warm up before the rounds; each round then runs the limit and the project
    // back to back for the same iterations.
    const std::int64_t n = iterationsFor(m.limit, 0.02);
    timed(m.project, std::max<std::int64_t>(1, n / 10));
    std::vector<double> limits, projects, ratios;
    for (int r = 0; r < rounds; ++r) {
      double tl = timed(m.limit, n);
      double tp = timed(m.project, n);
      const double items = static_cast<double>(n) * m.itemsPerIteration;
      limits.push_back(tl / items * 1e9);
      projects.push_back(tp / items * 1e9);
      ratios.push_back(tp / tl);
    }
    spread l = of(limits), p = of(projects), q = of(ratios);
    char ratio[64];
    std::snprintf(ratio, sizeof ratio, "%.2fx [%.2f, %.2f]", q.median, q.low, q.high);
    char goal[16] = "";
    if (m.goal > 0) {
      const bool met = q.median <= m.goal;
      allMet = allMet && met;
      std::snprintf(goal, sizeof goal, "%.1fx %s", m.goal, met ? "met" : "MISSED");
    }
    std::printf("%-44s %-20s %8.1fns %8.1fns %22s %s\n", m.name.c_str(), m.limitName.c_str(),
                l.median, p.median, ratio, goal);
  }
  return allMet ? 0 : 1;
}

}  // namespace larkbench::bench
