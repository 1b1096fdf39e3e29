#include "sandbox/sandbox.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/format.h"
#include "base/unicode.h"
#include "sandbox/calls.h"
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
  luaL_checkany(L, 1);
  luaL_checktype(L, 2, LUA_TFUNCTION);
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

int panicFn(lua_State* L) {
  std::string message = lua_type(L, -1) == LUA_TSTRING ? errorText(L, -1) : "unknown error";
  if (panicHandler) panicHandler(message);
  std::abort();
}

}  // namespace

void pushRefusal(lua_State* L, const std::string& msg) {
  lua_pushlstring(L, msg.data(), msg.size());
  lua_pushcclosure(L, guarded<refuseFn>, 1);
}

void refuseTable(lua_State* L, const std::string& msg) {
  lua_newtable(L);
  lua_newtable(L);
  pushRefusal(L, msg);
  lua_pushvalue(L, -1);
  lua_setfield(L, -3, "__index");
  lua_pushvalue(L, -1);
  lua_setfield(L, -3, "__newindex");
  lua_setfield(L, -2, "__call");
  lua_setmetatable(L, -2);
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
    pushRefusal(L, msg);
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
  // The value stack is found as the allocator moves it: growing the stack moves it and
  // allocates nothing else. Until it is found, the depth is counted on every call.
  ctx->findingStack = true;
  for (int slots = 64; ctx->findingStack && slots <= 8192; slots *= 2) lua_checkstack(L, slots);
  ctx->findingStack = false;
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
  // One byte past the limit tells cutText that the text was longer.
  return cutText(textForm(L, idx, maxErrorBytes + 1), maxErrorBytes);
}

}  // namespace skylark::sandbox
