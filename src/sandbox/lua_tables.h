// table.sort and table.concat for plugin states, rebuilt so that one call on a large table ends
// at the running call's deadline like any loop.
//
// The interpreter's own versions run wholly in C, where the deadline hook never fires: sorting
// four million numbers, or joining them, takes seconds in one call. These versions give the same
// results and raise the same errors as LuaJIT 2.1's (the sort is the interpreter's quicksort with
// the same pivot choice, so equal keys end up in the same order and an inconsistent comparator
// fails, or does not, exactly where the interpreter's does), but they check the deadline as they
// go.
#pragma once

#include <lua.hpp>

namespace skylark::sandbox {

// Replaces sort and concat in the state's table library (raw sets).
void installTableFunctions(lua_State* L);

}  // namespace skylark::sandbox
