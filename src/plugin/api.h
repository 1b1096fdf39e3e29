// The plugin API's installation rules and its core functions. Every group of API functions is
// one constant table of (name, plain function) pairs, installed as a global table by Register;
// every function in it runs behind the guard, which turns a C++ exception thrown by host code
// into the plain Lua error "internal error in a plugin API call: ..." so that a host fault costs
// the calling plugin one error and never reaches the tick pass. Lua's own errors (argument
// errors, luaL_error) pass through the guard untouched.
//
// An API function reaches its plugin (and through it the host) one way: the plugin is the
// closure's first upvalue, handed in by the guard.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <span>
#include <string>

namespace skylark::plugin {

class Plugin;

// An API function: reads its arguments from L, acts for p, pushes its results and returns how
// many.
using ApiFn = int (*)(lua_State* L, Plugin& p);

// One entry of a family's table. Tables are arrays of static storage duration: the installed
// closures point at their entries.
struct ApiReg {
  const char* name;
  ApiFn fn;
};

// Pushes one guarded function bound to p. family is the API table it is reached through
// ("draw"; nullptr for a global function), of static storage: a profile names the call by it.
void pushGuarded(lua_State* L, Plugin& p, const ApiReg& fn, const char* family = nullptr);
// Pushes a new table holding every function of fns, each guarded and bound to p.
void pushTable(lua_State* L, Plugin& p, std::span<const ApiReg> fns, const char* family);
// Sets the global `name` (a raw write: no metatable of the globals runs) to a new table of fns;
// name is of static storage. Install code runs before the plugin's own code, inside the host's protected call.
void Register(lua_State* L, Plugin& p, const char* name, std::span<const ApiReg> fns);
// Sets the global `name` raw to the value on top of the stack, popping it.
void setGlobal(lua_State* L, const char* name);

// The text of the current call's arguments, as log and print format them, at most limit bytes
// of it; *cut (when given) tells whether more was dropped. A plugin's string.format may run: a
// time-out inside it goes on unwinding.
std::string formatArgs(lua_State* L, std::size_t limit = std::string::npos, bool* cut = nullptr);

// Installs log, print (the very same function) and now.
void installCore(lua_State* L, Plugin& p);

}  // namespace skylark::plugin
