// Lua's pattern-matching functions (string.find, string.match, string.gmatch, string.gsub) for
// plugin states, rebuilt so that no pattern can hang the host.
//
// The interpreter's own versions run wholly in C, where the deadline hook never fires, and their
// matcher backtracks without bound: string.find(("a"):rep(40), ("a*"):rep(40) .. "b") would run
// for ever. These versions give the same results and raise the same errors as LuaJIT 2.1's, but
// they meter their work and check the running call's deadline as they go, so a slow pattern ends
// as an ordinary time-out of the plugin's call. Their recursion is bounded ("pattern too
// complex"), so a long pattern cannot exhaust the C stack either, and what they build (gsub's
// result) is allocated by the state, so it counts against the state's memory limit.
#pragma once

#include <lua.hpp>

namespace skylark::sandbox {

// Replaces find, match, gmatch and gsub in the state's string table (raw sets, so string
// methods use them too). For states made by newLState: the functions read their deadline from
// the state's context.
void installPatternFunctions(lua_State* L);

}  // namespace skylark::sandbox
