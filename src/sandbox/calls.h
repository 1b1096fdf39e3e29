// What making a plugin state needs of the calls under the sandbox's limits (calls.cpp).
#pragma once

#include <lua.hpp>

#include <cstddef>

namespace skylark::sandbox {

// The allocator every plugin state is made with; ud is the state's stateCtx.
void* countingAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize);
// The C function callGlobal calls through, made once per state (stateCtx::globalCallRef); its
// one argument is the call's description.
int globalTrampoline(lua_State* L);

}  // namespace skylark::sandbox
