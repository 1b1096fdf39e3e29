#include "sandbox/sandbox.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/format.h"
#include "sandbox/lua_patterns.h"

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

// The allocator of every plugin state: counts the state's bytes and, while plugin code runs,
// refuses growth beyond the state's limit. Shrinking always succeeds.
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
  if (q) ctx->used = ctx->used - old + nsize;
  return q;
}

// The deadline hook. Checked every deadlineCheckEvery instructions; once the deadline has
// passed it fires on every instruction, so a pcall in the plugin that catches the error meets
// it again at its very next instruction and the call unwinds all the way out.
void deadlineHook(lua_State* L, lua_Debug*) {
  stateCtx& ctx = ctxOf(L);
  if (!ctx.armed) return;
  if (!ctx.passed) {
    if (ctx.clock->Now() < ctx.deadline) return;
    ctx.passed = true;
    lua_sethook(L, deadlineHook, LUA_MASKCOUNT, 1);
  }
  luaL_error(L, "the time limit of this call ran out");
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
    std::string msg = base::Sprintf(
        "string.rep would build a %d-byte string; plugins are limited to %d bytes", total,
        maxRepBytes);
    return luaL_error(L, "%s", msg.c_str());
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_pushinteger(L, n);
  lua_call(L, 2, 1);
  return 1;
}

// xpcall(f, handler, ...): the handler is called with the error value after the failed call
// has unwound, never from inside the error, where it would run with hooks off and so escape
// every deadline. Plugins have no debug library, so they cannot tell the difference.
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
  // Stack: ..., err. Call handler(err) with one result.
  lua_pushvalue(L, 2);
  lua_insert(L, -2);
  if (lua_pcall(L, 1, 1, 0) != 0) {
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
  lua_pushcclosure(L, refuseFn, 1);
  lua_pushvalue(L, -1);
  lua_setfield(L, -3, "__index");
  lua_pushvalue(L, -1);
  lua_setfield(L, -3, "__newindex");
  lua_setfield(L, -2, "__call");
  lua_setmetatable(L, -2);
}

void checkDeadline(lua_State* L) { deadlineHook(L, nullptr); }

void capStringRep(lua_State* L) {
  lua_getglobal(L, "string");
  if (lua_istable(L, -1)) {
    lua_pushliteral(L, "rep");
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1)) {
      lua_pushcclosure(L, cappedRep, 1);
      lua_pushliteral(L, "rep");
      lua_insert(L, -2);
      lua_rawset(L, -3);
    } else {
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
}

lua_State* newLState(base::Clock& clock) {
  auto* ctx = new stateCtx;
  ctx->clock = &clock;
  lua_State* L = lua_newstate(countingAlloc, ctx);
  if (!L) {
    delete ctx;
    return nullptr;
  }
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
    lua_pushcclosure(L, refuseFn, 1);
    lua_setglobal(L, name.c_str());
  }
  for (const auto& [name, msg] : absentLibs()) {
    refuseTable(L, msg);
    lua_setglobal(L, name.c_str());
  }
  lua_pushcfunction(L, deferredXpcall);
  lua_setglobal(L, "xpcall");
  capStringRep(L);
  installPatternFunctions(L);
  return L;
}

void closeLState(lua_State* L) {
  if (!L) return;
  stateCtx* ctx = &ctxOf(L);
  ctx->enforce = false;
  lua_close(L);
  delete ctx;
}

std::string textForm(lua_State* L, int idx) {
  int t = lua_type(L, idx);
  if (t != LUA_TSTRING && t != LUA_TNUMBER) return {};
  size_t len = 0;
  lua_pushvalue(L, idx);  // lua_tolstring converts numbers in place: work on a copy
  const char* s = lua_tolstring(L, -1, &len);
  std::string out(s, len);
  lua_pop(L, 1);
  return out;
}

std::string errorText(lua_State* L, int idx) {
  int t = lua_type(L, idx);
  if (t == LUA_TSTRING || t == LUA_TNUMBER) return textForm(L, idx);
  return std::string("(error object is a ") + lua_typename(L, t) + " value)";
}

callResult protectedCall(lua_State* L, int nargs, base::Duration budget) {
  stateCtx& ctx = ctxOf(L);
  int fnIdx = lua_gettop(L) - nargs;
  ctx.deadline = ctx.clock->Now() + budget;
  ctx.passed = false;
  ctx.armed = true;
  ctx.enforce = true;
  lua_sethook(L, deadlineHook, LUA_MASKCOUNT, deadlineCheckEvery);
  // The deadline and the memory limit are detached on every way out, a host fault included.
  struct detach {
    lua_State* L;
    stateCtx& ctx;
    ~detach() {
      lua_sethook(L, nullptr, 0, 0);
      ctx.armed = false;
      ctx.enforce = false;
    }
  };
  callResult r;
  {
    detach d{L, ctx};
    r.status = lua_pcall(L, nargs, 0, 0);
  }
  if (r.status != 0) {
    r.timedOut = ctx.passed || ctx.clock->Now() >= ctx.deadline;
    r.message = errorText(L, -1);
    lua_pop(L, 1);
  }
  lua_settop(L, fnIdx - 1);
  if (r.status == LUA_ERRMEM) lua_gc(L, LUA_GCCOLLECT, 0);
  return r;
}

}  // namespace skylark::sandbox
