#include "plugin/api.h"

#include <chrono>
#include <exception>

#include "base/format.h"
#include "plugin/host.h"
#include "sandbox/sandbox.h"

namespace skylark::plugin {

namespace {

// The guard: every API function is called through here. A C++ exception from host code is
// stopped and turned into a plain Lua error, raised only after the catch block has closed so
// that the interpreter's unwinding never crosses an active handler. Lua's own errors are not
// std::exceptions and pass through untouched.
int guard(lua_State* L) {
  auto* p = static_cast<Plugin*>(lua_touserdata(L, lua_upvalueindex(1)));
  auto* reg = static_cast<const ApiReg*>(lua_touserdata(L, lua_upvalueindex(2)));
  std::string fault;
  try {
    return reg->fn(L, *p);
  } catch (const std::exception& e) {
    fault = e.what();
  }
  return luaL_error(L,
                    "internal error in a plugin API call: %s — this is a skylark bug, not this "
                    "plugin's; please report it with the log",
                    fault.c_str());
}

int logFn(lua_State* L, Plugin& p) {
  std::string text = formatArgs(L);
  p.host().rateLog("say:" + p.ID, "[%s] %s", {p.Name(), text});
  return 0;
}

int nowFn(lua_State* L, Plugin& p) {
  auto snap = p.host().snapshot();
  lua_pushnumber(L, std::chrono::duration<double>(snap->Uptime).count());
  return 1;
}

const ApiReg logReg{"log", logFn};
const ApiReg nowReg{"now", nowFn};

}  // namespace

void pushGuarded(lua_State* L, Plugin& p, const ApiReg& fn) {
  lua_pushlightuserdata(L, &p);
  lua_pushlightuserdata(L, const_cast<ApiReg*>(&fn));
  lua_pushcclosure(L, guard, 2);
}

void pushTable(lua_State* L, Plugin& p, std::span<const ApiReg> fns) {
  lua_createtable(L, 0, static_cast<int>(fns.size()));
  for (const ApiReg& f : fns) {
    lua_pushstring(L, f.name);
    pushGuarded(L, p, f);
    lua_rawset(L, -3);
  }
}

void setGlobal(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  lua_insert(L, -2);
  lua_rawset(L, LUA_GLOBALSINDEX);
}

void Register(lua_State* L, Plugin& p, const char* name, std::span<const ApiReg> fns) {
  pushTable(L, p, fns);
  setGlobal(L, name);
}

std::string formatArgs(lua_State* L) {
  int n = lua_gettop(L);
  if (n == 0) return {};
  if (n == 1) return sandbox::textForm(L, 1);
  if (lua_type(L, 1) == LUA_TSTRING) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushliteral(L, "string");
    lua_rawget(L, -2);
    bool haveFormat = false;
    if (lua_istable(L, -1)) {
      lua_pushliteral(L, "format");
      lua_rawget(L, -2);
      haveFormat = lua_isfunction(L, -1);
      if (!haveFormat) lua_pop(L, 1);
    }
    if (haveFormat) {
      for (int i = 1; i <= n; ++i) lua_pushvalue(L, i);
      std::string out;
      if (lua_pcall(L, n, 1, 0) != 0) {
        out = base::Sprintf("[bad format %q: %v]", sandbox::textForm(L, 1),
                            sandbox::errorText(L, -1));
      } else {
        out = sandbox::textForm(L, -1);
      }
      lua_settop(L, n);
      return out;
    }
    lua_settop(L, n);
  }
  std::string out;
  for (int i = 1; i <= n; ++i) {
    if (i > 1) out += ' ';
    out += sandbox::textForm(L, i);
  }
  return out;
}

void installCore(lua_State* L, Plugin& p) {
  pushGuarded(L, p, logReg);
  lua_pushvalue(L, -1);
  setGlobal(L, "log");
  setGlobal(L, "print");  // the very same function as log
  pushGuarded(L, p, nowReg);
  setGlobal(L, "now");
}

}  // namespace skylark::plugin
