// The input and keys tables of the plugin API. input reads the user's own keyboard and mouse
// through the host's KeyState (held keys, edge-triggered presses, the pointer, buttons, idle
// time) and is never restricted; without a key state every reader answers its neutral value.
// keys presses one key in the game through the input sink, after the host's checks (mayTap) and
// its one-key-per-tick arbitration (claimKey); every refusal comes back as false and a reason,
// and is logged through the rate limiter.
//
// Also the small pieces the mouse and override tables share with it.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <string>

namespace skylark::plugin {

class Plugin;

// Installs input and keys.
void installInput(lua_State* L, Plugin& p);

// What input.idle_ms() answers with no key state: very idle.
inline constexpr double noKeyStateIdleMs = 1073741824;

// The text argument at pos (a number in its text form), cut at max bytes before it is copied;
// a missing or non-text argument is the standard bad-argument error.
std::string reqTextCut(lua_State* L, int pos, std::size_t max);
// The value at idx as text when it is a string or a number, cut at max bytes; otherwise empty.
std::string textCut(lua_State* L, int idx, std::size_t max);
// Pushes false and reason; returns 2.
int pushRefusal(lua_State* L, const std::string& reason);

}  // namespace skylark::plugin
