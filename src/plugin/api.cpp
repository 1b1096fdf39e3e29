#include "plugin/api.h"

#include <chrono>
#include <exception>

#include "base/format.h"
#include "plugin/host_api.h"
#include "plugin/plugin.h"
#include "plugin/limits.h"
#include "plugin/lua_read.h"
#include "sandbox/profile.h"
#include "sandbox/sandbox.h"

namespace skylark::plugin {

namespace {

// The guard: every API function is called through the sandbox's guard, which checks the
// running call's deadline on entry and turns a C++ exception from host code into a plain Lua
// error.
int callApi(lua_State* L, void* reg) {
  auto* p = static_cast<Plugin*>(lua_touserdata(L, lua_upvalueindex(1)));
  return static_cast<const ApiReg*>(reg)->fn(L, *p);
}

// The guard while a sampled call runs (sandbox/profile.h): the API call is noted for as long as
// it runs, so that a sample taken inside it shows it.
int sampledGuard(lua_State* L) {
  auto* reg = static_cast<const ApiReg*>(lua_touserdata(L, lua_upvalueindex(2)));
  sandbox::noteApiCall note(static_cast<const char*>(lua_touserdata(L, lua_upvalueindex(3))),
                            reg->name);
  return sandbox::guardedCall(L, callApi, const_cast<ApiReg*>(reg));
}

int guard(lua_State* L) {
  if (sandbox::sampling()) [[unlikely]] return sampledGuard(L);
  return sandbox::guardedCall(L, callApi, lua_touserdata(L, lua_upvalueindex(2)));
}

int logFn(lua_State* L, Plugin& p) {
  bool cut = false;
  std::string text = formatArgs(L, maxLogBytes, &cut);
  if (cut) text += sandbox::cutMarker;
  p.host().rateLog("say:" + p.ID, "[%s] %s", {p.Name(), text});
  return 0;
}

int nowFn(lua_State* L, Plugin& p) {
  auto snap = p.host().snapshot();
  lua_pushnumber(L, std::chrono::duration<double>(snap->Uptime).count());
  return 1;
}

// Pushes the plugin's string.format (raw reads of the globals and the string table); false,
// with nothing pushed, when there is none.
bool pushStringFormat(lua_State* L) {
  lua_pushliteral(L, "string");
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (lua_istable(L, -1)) {
    lua_pushliteral(L, "format");
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_isfunction(L, -1)) return true;
  }
  lua_pop(L, 1);
  return false;
}

const ApiReg logReg{"log", logFn};
const ApiReg nowReg{"now", nowFn};

}  // namespace

void pushGuarded(lua_State* L, Plugin& p, const ApiReg& fn, const char* family) {
  lua_pushlightuserdata(L, &p);
  lua_pushlightuserdata(L, const_cast<ApiReg*>(&fn));
  lua_pushlightuserdata(L, const_cast<char*>(family));
  lua_pushcclosure(L, guard, 3);
}

void pushTable(lua_State* L, Plugin& p, std::span<const ApiReg> fns, const char* family) {
  lua_createtable(L, 0, static_cast<int>(fns.size()));
  for (const ApiReg& f : fns) {
    lua_pushstring(L, f.name);
    pushGuarded(L, p, f, family);
    lua_rawset(L, -3);
  }
}

void setGlobal(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  lua_insert(L, -2);
  lua_rawset(L, LUA_GLOBALSINDEX);
}

void Register(lua_State* L, Plugin& p, const char* name, std::span<const ApiReg> fns) {
  pushTable(L, p, fns, name);
  setGlobal(L, name);
}

std::string formatArgs(lua_State* L, std::size_t limit, bool* cut) {
  bool wasCut = false;
  // Appends at most what is left of limit from the text form of the value at idx.
  auto take = [&](std::string& out, int idx) {
    bool over = false;
    out += textAtByte(L, idx, limit - out.size(), &over);
    wasCut = wasCut || over;
  };
  std::string out;
  int n = lua_gettop(L);
  if (n == 1) {
    take(out, 1);
  } else if (n >= 2 && lua_type(L, 1) == LUA_TSTRING && pushStringFormat(L)) {
    for (int i = 1; i <= n; ++i) lua_pushvalue(L, i);
    if (lua_pcall(L, n, 1, 0) != 0) {
      // A time-out inside the plugin's formatter is not a bad format: it goes on unwinding.
      if (sandbox::deadlinePassed(L)) lua_error(L);
      std::string format = textAtByte(L, 1, limit);
      out = base::Sprintf("[bad format %q: %v]", format, errorText(L, -1));
      if (out.size() > limit) {
        out.resize(limit);
        wasCut = true;
      }
    } else {
      take(out, -1);
    }
    lua_settop(L, n);
  } else {
    for (int i = 1; i <= n; ++i) {
      if (i > 1) {
        if (out.size() >= limit) {
          wasCut = true;
          break;
        }
        out += ' ';
      }
      take(out, i);
    }
  }
  if (cut) *cut = wasCut;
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
