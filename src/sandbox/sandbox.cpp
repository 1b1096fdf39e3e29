#include "sandbox/sandbox.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/format.h"
#include "base/unicode.h"
#include "sandbox/lua_patterns.h"
#include "sandbox/lua_tables.h"

namespace skylark::sandbox {

const std::map<std::string, std::string>& strippedBase() {
  static const std::map<std::string, std::string> t = {
      {"dofile", "dofile is not available: plugins are single files with no filesystem access."},
      {"loadfile",
       "loadfile is not available: plugins are single files with no filesystem access."},
      {"load", "load is not available: plugins cannot compile code at runtime."},
      {"loadstring", "loadstring is not available: plugins cannot compile code at runtime."},
      {"require", "require is not available: a plugin is one self-contained file."},
      {"module", "module is not available: a plugin is one self-contained file."},
      {"collectgarbage",
       "collectgarbage is not available: the host manages memory for all plugins together."},
      // A finalizer runs with hooks off, so a looping __gc would escape every deadline.
      {"newproxy",
       "newproxy is not available: plugins cannot create userdata, whose finalizers would run "
       "outside any time limit."},
  };
  return t;
}

const std::map<std::string, std::string>& absentLibs() {
  static const std::map<std::string, std::string> t = {
      {"io",
       "io is not available to plugins: they are single files with no filesystem access — use "
       "settings for anything you want to change without editing the file."},
      {"os",
       "os is not available to plugins: use now() for elapsed seconds; there is no clock, "
       "filesystem or process access."},
      {"package", "package is not available: a plugin is one self-contained file."},
      {"debug",
       "debug is not available to plugins: it can reach into the host's own state, straight "
       "around the sandbox."},
      {"coroutine", "coroutine is not available to plugins: hooks must return promptly."},
  };
  return t;
}

const std::map<std::string, std::string>& legacyPluginKeys() {
  static const std::map<std::string, std::string> t = {
      {"panic_key",
       "the hold-to-stop panic key was removed in 0.32.0 — a permission unticked on the Plugins "
       "tab is revoked at once and aborts an override session in flight, and esc always aborts "
       "an override"},
  };
  return t;
}

namespace {

void (*panicHandler)(const std::string&) = nullptr;

// The frames of the call depth on the stack, counted up to at most stopAt + 1: every Lua frame,
// and every C frame called by another C frame. The second kind stands for a Lua frame that
// tail-called a C function: the interpreter drops such a frame, so a function that returns
// string.format('%s', self) from a __tostring would otherwise recurse through C without a Lua
// frame piling up.
// The deadline check of the hook and of every API call, which run very often: the coarse clock
// settles it while the deadline lies further ahead than the coarse clock may lag, and every 64th
// check reads the precise clock whatever the coarse one says, should its ticks stall.
bool pastDeadline(stateCtx& ctx) {
  if ((++ctx.checks & 63) != 0 && ctx.clock->CoarseNow() + ctx.coarseLag < ctx.deadline) {
    return false;
  }
  return ctx.clock->Now() >= ctx.deadline;
}

int luaFrames(lua_State* L, int stopAt) {
  lua_Debug ar;
  int n = 0;
  bool calleeIsC = false;
  for (int level = 0; n <= stopAt && lua_getstack(L, level, &ar); ++level) {
    lua_getinfo(L, "S", &ar);
    bool isC = ar.what[0] == 'C';
    if (!isC || calleeIsC) ++n;
    calleeIsC = isC;
  }
  return n;
}

// The one hook of a running call: deadlines on the count event, the call depth on call and
// return events.
//
// The depth counter goes up at every call event and down at every return of a Lua function.
// Calls of C functions and tail calls have no return of their own, and an error unwinds frames
// without return events, so the counter can only run ahead of the frames really on the stack;
// when it reaches the limit the frames are counted exactly and the counter set to that. So the
// exact count is taken rarely, and a frame past the limit is always caught at its call.
void hook(lua_State* L, lua_Debug* ar) {
  stateCtx& ctx = ctxOf(L);
  if (!ctx.armed) return;
  switch (ar->event) {
    case LUA_HOOKCALL:
      if (++ctx.depth > maxCallDepth) {
        ctx.depth = luaFrames(L, maxCallDepth);
        if (ctx.depth > maxCallDepth) {
          ctx.depth = maxCallDepth;
          luaL_error(L, "stack overflow");
        }
      }
      return;
    case LUA_HOOKRET:
      if (ctx.depth > 0) --ctx.depth;
      return;
    default:
      break;
  }
  if (!ctx.passed) {
    if (!pastDeadline(ctx)) return;
    ctx.passed = true;
    lua_sethook(L, hook, LUA_MASKCOUNT | LUA_MASKCALL | LUA_MASKRET, 1);
  }
  luaL_error(L, "the time limit of this call ran out");
}

void arm(lua_State* L, int every) {
  lua_sethook(L, hook, LUA_MASKCOUNT | LUA_MASKCALL | LUA_MASKRET, every);
}

// The allocator of every plugin state: counts the state's bytes and, while plugin code runs,
// refuses growth beyond the state's limit. Shrinking always succeeds. A large allocation while a
// deadline is attached also looks at the clock: the few instructions that build large strings
// are slow, and past the deadline the hook is set to fire at the very next instruction.
void* countingAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  auto* ctx = static_cast<stateCtx*>(ud);
  size_t old = ptr ? osize : 0;
  if (nsize == 0) {
    std::free(ptr);
    ctx->used -= old;
    return nullptr;
  }
  if (nsize > old && ctx->enforce && ctx->used - old + nsize > ctx->limit) return nullptr;
  void* q = std::realloc(ptr, nsize);
  if (!q) return nullptr;
  ctx->used = ctx->used - old + nsize;
  if (nsize >= bigAllocBytes && ctx->armed && !ctx->passed &&
      ctx->clock->Now() >= ctx->deadline) {
    ctx->passed = true;
    arm(ctx->L, 1);
  }
  return q;
}

int refuseFn(lua_State* L) {
  return luaL_error(L, "%s", lua_tostring(L, lua_upvalueindex(1)));
}

// string.rep with the maxRepBytes cap; the library's own function is upvalue 1.
int cappedRep(lua_State* L) {
  size_t len = 0;
  luaL_checklstring(L, 1, &len);
  lua_Integer n = luaL_checkinteger(L, 2);
  bool ok = n <= 0;
  long long total = 0;
  if (!ok) {
    // len * n without overflow: a product beyond the 64-bit range is too large.
    if (len == 0) {
      ok = true;
    } else if (static_cast<unsigned long long>(n) >
               static_cast<unsigned long long>(std::numeric_limits<long long>::max()) / len) {
      total = std::numeric_limits<long long>::max();
    } else {
      total = static_cast<long long>(len) * static_cast<long long>(n);
      ok = total <= maxRepBytes;
    }
  }
  if (!ok) {
    return luaL_error(L, "string.rep would build a %s-byte string; plugins are limited to %s bytes",
                      std::to_string(total).c_str(), std::to_string(maxRepBytes).c_str());
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_pushinteger(L, n);
  lua_call(L, 2, 1);
  return 1;
}

// pcall(f, ...) as the interpreter's, except that a time-out is never caught: once the deadline
// has passed the error goes on unwinding, so C code between the plugin and its pcall (a gsub
// replacement, a comparator) cannot keep working after the deadline.
int sandboxPcall(lua_State* L) {
  luaL_checkany(L, 1);
  int n = lua_gettop(L);
  int status = lua_pcall(L, n - 1, LUA_MULTRET, 0);
  if (status != 0 && deadlinePassed(L)) lua_error(L);
  lua_pushboolean(L, status == 0);
  lua_insert(L, 1);
  return lua_gettop(L);
}

// xpcall(f, handler, ...): the handler is called with the error value after the failed call
// has unwound, never from inside the error, where it would run with hooks off and so escape
// every deadline. Plugins have no debug library, so they cannot tell the difference. A time-out
// is not handled: it goes on unwinding.
int deferredXpcall(lua_State* L) {
  int n = lua_gettop(L);
  luaL_checkany(L, 2);
  lua_pushvalue(L, 1);
  for (int i = 3; i <= n; ++i) lua_pushvalue(L, i);
  int base = n;  // results start above the original arguments
  int status = lua_pcall(L, n >= 2 ? n - 2 : 0, LUA_MULTRET, 0);
  if (status == 0) {
    lua_pushboolean(L, 1);
    lua_insert(L, base + 1);
    return lua_gettop(L) - base;
  }
  if (deadlinePassed(L)) lua_error(L);
  // Stack: ..., err. Call handler(err) with one result.
  lua_pushvalue(L, 2);
  lua_insert(L, -2);
  if (lua_pcall(L, 1, 1, 0) != 0) {
    if (deadlinePassed(L)) lua_error(L);
    // The handler itself failed; report that, as Lua does for an erring handler.
    lua_pop(L, 1);
    lua_pushboolean(L, 0);
    lua_pushliteral(L, "error in error handling");
    return 2;
  }
  lua_pushboolean(L, 0);
  lua_insert(L, -2);
  return 2;
}

// A library function that checks the deadline before the interpreter's own (upvalue 1) runs.
// For functions whose work grows with their input without allocating as much: each call then
// ends at most one call's work past the deadline.
int checkedLibCall(lua_State* L) {
  checkDeadline(L);
  int n = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, n, LUA_MULTRET);
  return lua_gettop(L);
}

// Wraps t[name] (t at the top of the stack) with checkedLibCall.
void checkOnEntry(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  lua_rawget(L, -2);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushcclosure(L, checkedLibCall, 1);
  lua_pushstring(L, name);
  lua_insert(L, -2);
  lua_rawset(L, -3);
}

int panicFn(lua_State* L) {
  std::string message = lua_type(L, -1) == LUA_TSTRING ? errorText(L, -1) : "unknown error";
  if (panicHandler) panicHandler(message);
  std::abort();
}

// Runs a hostCall's work inside lua_cpcall.
struct hostWork {
  const std::function<void(lua_State*)>* work;
  std::string fault;
};

int hostTrampoline(lua_State* L) {
  auto* w = static_cast<hostWork*>(lua_touserdata(L, 1));
  lua_pop(L, 1);
  try {
    (*w->work)(L);
  } catch (const std::exception& e) {
    w->fault = e.what();
  }
  if (!w->fault.empty()) return luaL_error(L, "%s", w->fault.c_str());
  return 0;
}

// A callGlobal's look-up and call, inside lua_cpcall.
struct globalCall {
  const char* name;
  const double* args;
  int nargs;
  bool found = false;
};

int globalTrampoline(lua_State* L) {
  auto* g = static_cast<globalCall*>(lua_touserdata(L, 1));
  lua_settop(L, 0);
  lua_pushstring(L, g->name);
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (!lua_isfunction(L, -1)) return 0;
  g->found = true;
  for (int i = 0; i < g->nargs; ++i) lua_pushnumber(L, g->args[i]);
  lua_call(L, g->nargs, 0);
  return 0;
}

// Attaches a deadline (a budget from now, or a time point) and the memory limit for the life of one call, and
// detaches both on every way out, a host fault included.
class attached {
 public:
  attached(lua_State* L, base::Duration budget) : attached(L, ctxOf(L).clock->Now() + budget) {}
  attached(lua_State* L, base::TimePoint deadline) : L(L), ctx(ctxOf(L)) {
    ctx.deadline = deadline;
    ctx.passed = false;
    ctx.armed = true;
    ctx.enforce = true;
    ctx.depth = 0;
    arm(L, deadlineCheckEvery);
  }
  ~attached() {
    lua_sethook(L, nullptr, 0, 0);
    ctx.armed = false;
    ctx.enforce = false;
  }
  attached(const attached&) = delete;
  attached& operator=(const attached&) = delete;

 private:
  lua_State* L;
  stateCtx& ctx;
};

// Fills r from a failed call's status and the error value on top of the stack, and pops it.
void failed(lua_State* L, int status, callResult& r) {
  stateCtx& ctx = ctxOf(L);
  r.status = status;
  r.timedOut = ctx.passed || ctx.clock->Now() >= ctx.deadline;
  r.message = errorText(L, -1);
  lua_pop(L, 1);
}

}  // namespace

stateCtx& ctxOf(lua_State* L) {
  void* ud = nullptr;
  lua_getallocf(L, &ud);
  return *static_cast<stateCtx*>(ud);
}

void refuseTable(lua_State* L, const std::string& msg) {
  lua_newtable(L);
  lua_newtable(L);
  lua_pushlstring(L, msg.data(), msg.size());
  lua_pushcclosure(L, guarded<refuseFn>, 1);
  lua_pushvalue(L, -1);
  lua_setfield(L, -3, "__index");
  lua_pushvalue(L, -1);
  lua_setfield(L, -3, "__newindex");
  lua_setfield(L, -2, "__call");
  lua_setmetatable(L, -2);
}

void checkDeadline(lua_State* L) {
  stateCtx& ctx = ctxOf(L);
  if (!ctx.armed) return;
  if (!ctx.passed) {
    if (!pastDeadline(ctx)) return;
    ctx.passed = true;
    arm(L, 1);
  }
  luaL_error(L, "the time limit of this call ran out");
}

bool deadlinePassed(lua_State* L) {
  const stateCtx& ctx = ctxOf(L);
  return ctx.armed && ctx.passed;
}

int guardedCall(lua_State* L, int (*fn)(lua_State* L, void* ud), void* ud) {
  checkDeadline(L);
  std::string fault;
  try {
    return fn(L, ud);
  } catch (const std::exception& e) {
    fault = e.what();
  }
  return luaL_error(L,
                    "internal error in a plugin API call: %s — this is a skylark bug, not this "
                    "plugin's; please report it with the log",
                    fault.c_str());
}

void capStringRep(lua_State* L) {
  lua_getglobal(L, "string");
  if (lua_istable(L, -1)) {
    lua_pushliteral(L, "rep");
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1)) {
      lua_pushcclosure(L, guarded<cappedRep>, 1);
      lua_pushliteral(L, "rep");
      lua_insert(L, -2);
      lua_rawset(L, -3);
    } else {
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
}

void setLibFunctions(lua_State* L, const char* lib, std::initializer_list<luaL_Reg> fns) {
  lua_getglobal(L, lib);
  if (lua_istable(L, -1)) {
    for (const luaL_Reg& f : fns) {
      lua_pushstring(L, f.name);
      lua_pushcfunction(L, f.func);
      lua_rawset(L, -3);
    }
  }
  lua_pop(L, 1);
}

void setPanicHandler(void (*handler)(const std::string& message)) { panicHandler = handler; }

lua_State* newLState(base::Clock& clock) {
  auto* ctx = new stateCtx;
  ctx->clock = &clock;
  ctx->coarseLag = clock.CoarseLag();
  lua_State* L = lua_newstate(countingAlloc, ctx);
  if (!L) {
    delete ctx;
    return nullptr;
  }
  ctx->L = L;
  lua_atpanic(L, panicFn);
  // Count hooks do not fire inside compiled traces: without this a deadline could not stop a
  // loop the compiler had traced.
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);

  struct lib {
    const char* name;
    lua_CFunction open;
  };
  static const lib libs[] = {
      {"", luaopen_base}, {LUA_TABLIBNAME, luaopen_table},
      {LUA_STRLIBNAME, luaopen_string}, {LUA_MATHLIBNAME, luaopen_math}};
  for (const lib& l : libs) {
    lua_pushcfunction(L, l.open);
    lua_pushstring(L, l.name);
    if (lua_pcall(L, 1, 0, 0) != 0) {
      closeLState(L);
      return nullptr;
    }
  }
  for (const auto& [name, msg] : strippedBase()) {
    lua_pushlstring(L, msg.data(), msg.size());
    lua_pushcclosure(L, guarded<refuseFn>, 1);
    lua_setglobal(L, name.c_str());
  }
  for (const auto& [name, msg] : absentLibs()) {
    refuseTable(L, msg);
    lua_setglobal(L, name.c_str());
  }
  lua_pushcfunction(L, globalTrampoline);
  ctx->globalCallRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushcfunction(L, guarded<deferredXpcall>);
  lua_setglobal(L, "xpcall");
  lua_pushcfunction(L, guarded<sandboxPcall>);
  lua_setglobal(L, "pcall");
  capStringRep(L);
  installPatternFunctions(L);
  installTableFunctions(L);
  // Functions whose work grows with their input but allocates little check the deadline first.
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  for (const char* f : {"tonumber", "unpack", "select"}) checkOnEntry(L, f);
  lua_pop(L, 1);
  lua_getglobal(L, "table");
  for (const char* f : {"insert", "remove", "maxn", "move"}) checkOnEntry(L, f);
  lua_pop(L, 1);
  lua_getglobal(L, "string");
  for (const char* f : {"byte", "char"}) checkOnEntry(L, f);
  lua_pop(L, 1);
  return L;
}

void closeLState(lua_State* L) {
  if (!L) return;
  stateCtx* ctx = &ctxOf(L);
  ctx->enforce = false;
  ctx->armed = false;
  lua_close(L);
  delete ctx;
}

std::string cutText(std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return std::string(s);
  std::string out(base::CutAtCodePoint(s, limit));
  out += cutMarker;
  return out;
}

std::string textForm(lua_State* L, int idx, std::size_t limit) {
  int t = lua_type(L, idx);
  if (t != LUA_TSTRING && t != LUA_TNUMBER) return {};
  size_t len = 0;
  lua_pushvalue(L, idx);  // lua_tolstring converts numbers in place: work on a copy
  const char* s = lua_tolstring(L, -1, &len);
  std::string out(s, len < limit ? len : limit);
  lua_pop(L, 1);
  return out;
}

std::string errorText(lua_State* L, int idx) {
  int t = lua_type(L, idx);
  if (t != LUA_TSTRING && t != LUA_TNUMBER) {
    return std::string("(error object is a ") + lua_typename(L, t) + " value)";
  }
  size_t len = 0;
  lua_pushvalue(L, idx);
  const char* s = lua_tolstring(L, -1, &len);
  std::string out = cutText(std::string_view(s, len), maxErrorBytes);
  lua_pop(L, 1);
  return out;
}

callResult protectedCall(lua_State* L, int nargs, base::Duration budget) {
  int fnIdx = lua_gettop(L) - nargs;
  callResult r;
  int status;
  {
    attached a(L, budget);
    status = lua_pcall(L, nargs, 0, 0);
  }
  if (status != 0) failed(L, status, r);
  lua_settop(L, fnIdx - 1);
  if (status == LUA_ERRMEM) lua_gc(L, LUA_GCCOLLECT, 0);
  return r;
}

callResult callGlobal(lua_State* L, const char* name, const double* args, int nargs,
                      base::Duration budget, bool& found) {
  return callGlobal(L, name, args, nargs, ctxOf(L).clock->Now(), budget, found);
}

callResult callGlobal(lua_State* L, const char* name, const double* args, int nargs,
                      base::TimePoint start, base::Duration budget, bool& found) {
  int top = lua_gettop(L);
  globalCall g{name, args, nargs};
  callResult r;
  int status;
  {
    attached a(L, start + budget);
    // The trampoline made once at start-up, called with lua_pcall: lua_cpcall would allocate a
    // new closure for every call. Two pushes onto the stack's free minimum allocate nothing.
    lua_rawgeti(L, LUA_REGISTRYINDEX, ctxOf(L).globalCallRef);
    lua_pushlightuserdata(L, &g);
    status = lua_pcall(L, 1, 0, 0);
  }
  found = g.found;
  if (status != 0) failed(L, status, r);
  lua_settop(L, top);
  if (status == LUA_ERRMEM) lua_gc(L, LUA_GCCOLLECT, 0);
  return r;
}

base::MaybeError hostCall(lua_State* L, const std::function<void(lua_State*)>& work) {
  stateCtx& ctx = ctxOf(L);
  int top = lua_gettop(L);
  hostWork w{&work, {}};
  ctx.enforce = true;
  int status = lua_cpcall(L, hostTrampoline, &w);
  ctx.enforce = false;
  base::MaybeError err;
  if (status != 0) err = base::Error(errorText(L, -1));
  lua_settop(L, top);
  return err;
}

base::MaybeError compile(lua_State* L, const std::string& text, const std::string& chunkName) {
  stateCtx& ctx = ctxOf(L);
  ctx.enforce = true;
  int status = luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t");
  ctx.enforce = false;
  if (status == 0) return std::nullopt;
  base::Error e(errorText(L, -1));
  lua_pop(L, 1);
  if (status == LUA_ERRMEM) lua_gc(L, LUA_GCCOLLECT, 0);
  return e;
}

}  // namespace skylark::sandbox
