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

#include "base/error.h"

namespace skylark::draw {

// Opaque white: the colour of an empty colour text and of an absent colour argument.
inline constexpr std::uint32_t white = 0xFFFFFFFF;

// The named colours, by lower-case name.
const std::map<std::string, std::uint32_t, std::less<>>& namedColours();

// Parses a colour text. Surrounding white space is ignored and empty text is white; names match
// case-insensitively. On error the colour is 0 and the error says what was wrong.
std::pair<std::uint32_t, base::MaybeError> ParseColour(std::string_view text);

}  // namespace skylark::draw
