// The plugin API's installation rules. Every group of API functions is a global table made by
// Register; every function in it runs behind the guard, which turns a C++ exception thrown by
// host code into the plain Lua error "internal error in a plugin API call: ..." so that a host
// fault costs the calling plugin one error and never reaches the tick pass. Lua's own errors
// (argument errors, luaL_error) pass through the guard untouched.
#pragma once

#include <lua.hpp>

#include <string>
#include <utility>
#include <vector>

#include "plugin/plugin.h"

namespace skylark::plugin {

struct ApiFunc {
  const char* name;
  ApiFn fn;
};

// Makes a new table holding every function of fns (each behind the guard, bound to p) and sets
// the global `name` to it.
void Register(lua_State* L, Plugin& p, const char* name, std::vector<ApiFunc> fns);
// Pushes one guarded function bound to p.
void pushGuarded(lua_State* L, Plugin& p, ApiFn fn);

// The text of the current call's arguments, as log and print format them.
std::string formatArgs(lua_State* L);

// The text form of the value at idx: a string unchanged, a number in the interpreter's
// number-to-text form, empty for anything else.
std::string textForm(lua_State* L, int idx);

}  // namespace skylark::plugin
