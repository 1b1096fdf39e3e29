// Colours as plugins write them. A colour is a 32-bit value packed as 0xRRGGBBAA (red in the
// highest byte, alpha in the lowest): 0xFFFFFFFF is opaque white, 0 fully transparent black.
// As text a colour is RRGGBB (opaque), RRGGBBAA, either with one optional leading "#", or one
// of the named colours; the same syntax serves drawing arguments, hud.color and settings of
// type color.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include <lua.hpp>

#include "base/error.h"

namespace skylark::plugin {

// The named colours, by lower-case name.
const std::map<std::string, std::uint32_t, std::less<>>& namedColours();

// Parses a colour text. Surrounding white space is ignored and empty text is white; names match
// case-insensitively. On error the colour is 0 and the error says what was wrong.
std::pair<std::uint32_t, base::MaybeError> ParseColour(std::string_view text);

// Reads the optional colour argument at pos of a host function: white when absent or nil; a
// number's integer part (truncated toward zero) taken modulo 2^32, or 0 for a number with no
// integer value in the signed 64-bit range; a string through ParseColour, raising its error
// as a Lua error at the caller's line; any other type is read as empty text (white).
std::uint32_t optColour(lua_State* L, int pos);

// Reads the optional plate argument at pos: 0 (no plate) when absent or nil, otherwise exactly
// as optColour.
std::uint32_t optPlate(lua_State* L, int pos);

}  // namespace skylark::plugin
