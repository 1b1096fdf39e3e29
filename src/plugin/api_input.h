// The input and keys tables of the plugin API. input reads the user's own keyboard and mouse
// through the host's KeyState (held keys, edge-triggered presses, the pointer, buttons, idle
// time) and is never restricted; without a key state every reader answers its neutral value.
// keys presses one key in the game through the input sink, after the host's checks (mayTap) and
// its one-key-per-tick arbitration (claimKey); every refusal comes back as false and a reason,
// and is logged through the rate limiter. Every tap, whatever its outcome, is also handed to the
// host's attempt observer (Options.Attempt).
//
// Also the small pieces the mouse and override tables share with it.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <string>

namespace skylark::plugin {

class hostApi;
class Plugin;
struct InputAttempt;

// Installs input and keys.
void installInput(lua_State* L, Plugin& p);

// What input.idle_ms() answers with no key state: very idle.
inline constexpr double noKeyStateIdleMs = 1073741824;

// Pushes false and reason; returns 2.
int pushRefusal(lua_State* L, const std::string& reason);
// A new attempt of p at call ("keys.tap", ...).
InputAttempt attemptOf(const Plugin& p, const char* call);
// An attempt that did not go through: records outcome, code and why in a, hands it to the
// host's attempt observer and pushes false and why; returns 2.
int refusedAttempt(lua_State* L, hostApi& h, InputAttempt& a, const std::string& outcome,
                   const std::string& code, const std::string& why);

}  // namespace skylark::plugin
