// The key and button vocabulary: the names plugins use for the keys and mouse buttons the host
// can send, with their Linux input event codes. Names are lower case and looked up exactly, so a
// caller that accepts any case lower-cases first. "left" and "right" are arrow keys among the keys
// and buttons among the buttons; the two vocabularies are separate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skylark::inject {

// The code of a key name, and whether the name is known.
std::pair<std::uint16_t, bool> KeyCode(std::string_view name);
// The code of a button name ("left", "right", "middle"), and whether the name is known.
std::pair<std::uint16_t, bool> ButtonCode(std::string_view name);
// Every key name, sorted in byte order.
const std::vector<std::string>& KnownKeys();

}  // namespace skylark::inject
