#include "plugin/api.h"

#include "plugin/api_draw.h"

#include <chrono>
#include <exception>

#include "base/format.h"
#include "plugin/host.h"
#include "plugin/sandbox.h"

namespace skylark::plugin {

namespace {

// The guard: every API function is called through here. A C++ exception from host code is
// stopped and turned into a plain Lua error, raised only after the catch block has closed so
// that the interpreter's unwinding never crosses an active handler. Lua's own errors are not
// std::exceptions and pass through untouched.
int guard(lua_State* L) {
  auto* p = static_cast<Plugin*>(lua_touserdata(L, lua_upvalueindex(1)));
  auto* fn = static_cast<ApiFn*>(lua_touserdata(L, lua_upvalueindex(2)));
  std::string fault;
  try {
    return (*fn)(L, *p);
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

}  // namespace

void pushGuarded(lua_State* L, Plugin& p, ApiFn fn) {
  p.apiFns.push_back(std::make_unique<ApiFn>(std::move(fn)));
  lua_pushlightuserdata(L, &p);
  lua_pushlightuserdata(L, p.apiFns.back().get());
  lua_pushcclosure(L, guard, 2);
}

void Register(lua_State* L, Plugin& p, const char* name, std::vector<ApiFunc> fns) {
  lua_createtable(L, 0, static_cast<int>(fns.size()));
  for (ApiFunc& f : fns) {
    pushGuarded(L, p, std::move(f.fn));
    lua_setfield(L, -2, f.name);
  }
  lua_setglobal(L, name);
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

std::string formatArgs(lua_State* L) {
  int n = lua_gettop(L);
  if (n == 0) return {};
  if (n == 1) return textForm(L, 1);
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
        out = base::Sprintf("[bad format %q: %v]", textForm(L, 1), errorText(L, -1));
      } else {
        out = textForm(L, -1);
      }
      lua_settop(L, n);
      return out;
    }
    lua_settop(L, n);
  }
  std::string out;
  for (int i = 1; i <= n; ++i) {
    if (i > 1) out += ' ';
    out += textForm(L, i);
  }
  return out;
}

void Host::install(Plugin& p) {
  lua_State* L = p.L;
  installDraw(*this, p);
  installCamera(*this, p);
  pushGuarded(L, p, logFn);
  lua_pushvalue(L, -1);
  lua_setglobal(L, "log");
  lua_setglobal(L, "print");  // the very same function as log
  pushGuarded(L, p, nowFn);
  lua_setglobal(L, "now");
}

}  // namespace skylark::plugin
