#include "testing/test_file.h"

#include <lua.hpp>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>

#include "base/clock.h"
#include "base/file.h"
#include "base/format.h"
#include "base/path.h"
#include "base/saturate.h"
#include "plugin/limits.h"
#include "sandbox/sandbox.h"
#include "testing/test_run.h"

namespace skylark::embedded {
std::string_view testAssert();
}  // namespace skylark::embedded

namespace larkbench::testing {

namespace {

namespace sandbox = skylark::sandbox;
namespace base = skylark::base;

// A test state holds its plugins' runs besides its own tables: more room than a plugin's.
constexpr std::size_t testStateBytes = std::size_t(256) << 20;
// The longest describe or it name kept.
constexpr std::size_t maxNameBytes = 1024;
// The most tests one file may declare.
constexpr std::size_t maxTests = 10000;

// A describe block: its name, the block around it and its hooks (registry refs), in order.
struct block {
  std::string name;
  const block* parent = nullptr;
  std::vector<int> befores, afters;
};

struct testCase {
  const block* parent = nullptr;
  int fn = LUA_NOREF;  // none for a pending test
  testResult result;
};

// What a file's state reaches through its globals' upvalue.
struct fileState {
  explicit fileState(std::string dir) : runs(std::move(dir)) {}
  std::vector<std::unique_ptr<block>> blocks;
  block* current = nullptr;
  std::vector<testCase> tests;
  runRegistry runs;
  bool collecting = true;
  std::size_t running = 0;  // the test the trampoline runs
  bool timedOut = false;    // the running test's time ran out
};

fileState& stateOf(lua_State* L) {
  return *static_cast<fileState*>(lua_touserdata(L, lua_upvalueindex(1)));
}

std::string nameArg(lua_State* L, const char* fn) {
  std::size_t len = 0;
  const char* s = luaL_checklstring(L, 1, &len);
  if (len > maxNameBytes) luaL_error(L, "%s: a name of more than %d bytes", fn, static_cast<int>(maxNameBytes));
  return std::string(s, len);
}

void declaring(lua_State* L, const fileState& fs, const char* fn) {
  if (!fs.collecting) {
    luaL_error(L, "%s: tests are declared at the top level of the file and in describe blocks, "
                  "not while tests run",
               fn);
  }
}

int describeFn(lua_State* L) {
  fileState& fs = stateOf(L);
  declaring(L, fs, "describe");
  std::string name = nameArg(L, "describe");
  luaL_checktype(L, 2, LUA_TFUNCTION);
  auto b = std::make_unique<block>();
  b->name = std::move(name);
  b->parent = fs.current;
  block* inner = b.get();
  fs.blocks.push_back(std::move(b));
  block* outer = fs.current;
  fs.current = inner;
  lua_pushvalue(L, 2);
  lua_call(L, 0, 0);  // an error here is the file's: it does not load
  fs.current = outer;
  return 0;
}

void addTest(lua_State* L, fileState& fs, std::string name, bool pending) {
  if (fs.tests.size() >= maxTests) {
    luaL_error(L, "a test file may declare at most %d tests", static_cast<int>(maxTests));
  }
  testCase t;
  t.parent = fs.current;
  for (const block* b = fs.current; b && b->parent; b = b->parent) {  // the root has no name
    t.result.path.insert(t.result.path.begin(), b->name);
  }
  t.result.name = std::move(name);
  if (pending) {
    t.result.outcome = testResult::Outcome::pending;
  } else {
    lua_pushvalue(L, 2);
    t.fn = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  fs.tests.push_back(std::move(t));
}

int itFn(lua_State* L) {
  fileState& fs = stateOf(L);
  declaring(L, fs, "it");
  std::string name = nameArg(L, "it");
  luaL_checktype(L, 2, LUA_TFUNCTION);
  addTest(L, fs, std::move(name), false);
  return 0;
}

int pendingFn(lua_State* L) {
  fileState& fs = stateOf(L);
  declaring(L, fs, "pending");
  addTest(L, fs, nameArg(L, "pending"), true);
  return 0;
}

template <bool Before>
int hookFn(lua_State* L) {
  fileState& fs = stateOf(L);
  const char* fn = Before ? "before_each" : "after_each";
  declaring(L, fs, fn);
  luaL_checktype(L, 1, LUA_TFUNCTION);
  lua_pushvalue(L, 1);
  (Before ? fs.current->befores : fs.current->afters).push_back(luaL_ref(L, LUA_REGISTRYINDEX));
  return 0;
}

// Keeps the error value on top in r, unless r already holds a failure: an assertion's table
// (assertion = true) is a failure with its message and detail, anything else an error.
void noteFailure(lua_State* L, testResult& r) {
  if (r.outcome != testResult::Outcome::passed) return;
  if (lua_istable(L, -1)) {
    lua_pushliteral(L, "assertion");
    lua_rawget(L, -2);
    const bool assertion = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (assertion) {
      r.outcome = testResult::Outcome::failed;
      lua_pushliteral(L, "message");
      lua_rawget(L, -2);
      r.message = sandbox::textForm(L, -1, sandbox::maxErrorBytes);
      lua_pop(L, 1);
      lua_pushliteral(L, "detail");
      lua_rawget(L, -2);
      r.detail = sandbox::textForm(L, -1, 64 * 1024);
      lua_pop(L, 1);
      return;
    }
  }
  r.outcome = testResult::Outcome::error;
  r.message = sandbox::errorText(L, -1);
}

// Runs one test: the before_each hooks from the outermost block in, the test, the after_each
// hooks from the innermost out (always, even after a failure), then its runs closed.
int trampolineFn(lua_State* L) {
  auto& fs = *static_cast<fileState*>(lua_touserdata(L, 1));
  testCase& t = fs.tests[fs.running];
  std::vector<const block*> chain;
  for (const block* b = t.parent; b; b = b->parent) chain.insert(chain.begin(), b);
  auto call = [&](int ref) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (lua_pcall(L, 0, 0, 0) != 0) {
      noteFailure(L, t.result);
      lua_pop(L, 1);
      return false;
    }
    return true;
  };
  bool ok = true;
  for (const block* b : chain) {
    for (int ref : b->befores) ok = ok && call(ref);
  }
  if (ok) call(t.fn);
  for (auto b = chain.rbegin(); b != chain.rend(); ++b) {
    for (int ref : (*b)->afters) call(ref);
  }
  // The protected calls above caught a time-out too: it is seen here, once they have unwound.
  fs.timedOut = sandbox::deadlinePassed(L);
  fs.runs.endTest(L);
  return 0;
}

int guardedTrampoline(lua_State* L) {
  return sandbox::guardedCall(L, [](lua_State* S, void*) { return trampolineFn(S); }, nullptr);
}

template <lua_CFunction F>
int guarded(lua_State* L) {
  return sandbox::guardedCall(L, [](lua_State* S, void*) { return F(S); }, nullptr);
}

// print in a test writes its line to the error stream at once, as a debugging aid: standard
// output is the report's (and under -j a worker's record), so nothing of a test may reach it.
int printFn(lua_State* L) {
  std::string line;
  const int n = lua_gettop(L);
  for (int i = 1; i <= n; ++i) {
    if (i > 1) line += '\t';
    line += lua_isstring(L, i) ? sandbox::textForm(L, i, sandbox::maxErrorBytes)
                               : std::string(luaL_typename(L, i));
    if (line.size() > sandbox::maxErrorBytes) break;
  }
  line = sandbox::cutText(line, sandbox::maxErrorBytes) + "\n";
  for (std::size_t done = 0; done < line.size();) {
    const ssize_t w = ::write(2, line.data() + done, line.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  return 0;
}

void installGlobals(lua_State* L, fileState& fs) {
  const luaL_Reg fns[] = {
      {"describe", guarded<describeFn>},       {"it", guarded<itFn>},
      {"pending", guarded<pendingFn>},         {"before_each", guarded<hookFn<true>>},
      {"after_each", guarded<hookFn<false>>},
  };
  for (const luaL_Reg& fn : fns) {
    lua_pushlightuserdata(L, &fs);
    lua_pushcclosure(L, fn.func, 1);
    lua_setfield(L, LUA_GLOBALSINDEX, fn.name);
  }
  InstallRunAPI(L, fs.runs);
  lua_pushcfunction(L, guarded<printFn>);
  lua_setfield(L, LUA_GLOBALSINDEX, "print");
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The file's state, closed when it goes.
struct stateHolder {
  lua_State* L = nullptr;
  ~stateHolder() {
    if (L) sandbox::closeLState(L);
  }
};

}  // namespace

fileResult RunTestFile(const std::string& path, const testOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  fileResult out;
  out.file = path;
  auto fail = [&](const std::string& why) {
    out.loaded = false;
    out.loadError = why;
    out.seconds = secondsSince(started);
    return out;
  };
  std::string text;
  base::RegularFile file;
  if (base::MaybeError err = file.Open(path, path)) return fail(err->msg);
  if (base::MaybeError err = file.ReadAll(text, skylark::plugin::maxPluginFileBytes, "a test file")) {
    return fail(err->msg);
  }
  if (!text.empty() && text[0] == '\x1b') {
    return fail(path + " is precompiled bytecode; a test file is Lua source text");
  }
  const base::Duration limit = std::chrono::duration_cast<base::Duration>(
      std::chrono::duration<double>(options.timeoutSeconds));
  // The runs, and so the plugins' states, go before the test's own state.
  stateHolder holder;
  auto fs = std::make_unique<fileState>(base::FolderOf(path));
  lua_State* L = holder.L = sandbox::newLState(base::RealClock());
  if (!L) return fail("could not create a Lua state for the test file");
  sandbox::ctxOf(L).limit = testStateBytes;
  auto root = std::make_unique<block>();
  fs->current = root.get();
  fs->blocks.push_back(std::move(root));
  int trampoline = LUA_NOREF;
  if (base::MaybeError err = sandbox::hostCall(L, [&](lua_State* S) {
        installGlobals(S, *fs);
        const std::string_view chunk = skylark::embedded::testAssert();
        if (luaL_loadbuffer(S, chunk.data(), chunk.size(), "=assert") != 0) lua_error(S);
        lua_call(S, 0, 1);
        lua_setfield(S, LUA_GLOBALSINDEX, "assert");
        lua_pushcfunction(S, guardedTrampoline);
        trampoline = luaL_ref(S, LUA_REGISTRYINDEX);
      })) {
    return fail(err->msg);
  }
  if (base::MaybeError err = sandbox::compile(L, text, "@" + path)) return fail(err->msg);
  text = std::string();
  sandbox::callResult top = sandbox::protectedCall(L, 0, limit);
  fs->collecting = false;
  if (top.status != 0) {
    fs->runs.endTest(L);
    for (testCase& t : fs->tests) out.tests.push_back(t.result);
    return fail(top.timedOut ? path + ": its top level ran past the time limit of " +
                                   base::Sprintf("%v", options.timeoutSeconds) + " s"
                             : top.message);
  }
  for (std::size_t i = 0; i < fs->tests.size(); ++i) {
    testCase& t = fs->tests[i];
    if (t.result.outcome == testResult::Outcome::pending) {
      out.tests.push_back(t.result);
      continue;
    }
    const auto testStarted = std::chrono::steady_clock::now();
    fs->running = i;
    fs->timedOut = false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, trampoline);
    lua_pushlightuserdata(L, fs.get());
    sandbox::callResult r = sandbox::protectedCall(L, 1, limit);
    fs->runs.endTest(L);
    if (r.timedOut || fs->timedOut) {
      t.result.outcome = testResult::Outcome::error;
      t.result.message = base::Sprintf("the test ran past its time limit of %v s",
                                       options.timeoutSeconds);
      t.result.detail.clear();
    } else if (r.status != 0 && t.result.outcome == testResult::Outcome::passed) {
      t.result.outcome = testResult::Outcome::error;
      t.result.message = r.message;
    }
    t.result.seconds = secondsSince(testStarted);
    out.tests.push_back(t.result);
  }
  fs->runs.endTest(L);
  out.seconds = secondsSince(started);
  return out;
}

}  // namespace larkbench::testing
