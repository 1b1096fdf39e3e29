// Argument readers shared by the API families. Positions count from 1; each reader raises the
// interpreter's standard bad-argument error for a missing or mistyped argument, at the calling
// plugin's line.
#pragma once

#include <lua.hpp>

#include <cstdint>

namespace skylark::plugin {

// A number, or a string holding one.
double reqNum(lua_State* L, int pos);
// def when absent or nil; otherwise as reqNum.
double optNum(lua_State* L, int pos, double def);

// The optional colour argument: white when absent or nil; a number's integer part (truncated
// toward zero) taken modulo 2^32, or 0 for a number with no integer value in the signed 64-bit
// range; a string through draw::ParseColour, raising its error as a Lua error at the caller's
// line; any other type is read as empty text (white).
std::uint32_t optColour(lua_State* L, int pos);
// The optional plate argument: 0 (no plate) when absent or nil, otherwise exactly as optColour.
std::uint32_t optPlate(lua_State* L, int pos);

}  // namespace skylark::plugin
