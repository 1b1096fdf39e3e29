// The mouse table of the plugin API: move the cursor and click a button through the host's
// input sink, after the host's checks (mayMouse: a virtual pointer, the declared capability,
// both permission layers, focus). Unlike keys there is no per-tick arbitration and no cooldown.
// Refusals and sink errors come back as false and a reason and are logged through the rate
// limiter; only bad arguments raise. Every move and click, whatever its outcome, is also handed
// to the host's attempt observer (Options.Attempt).
#pragma once

#include <lua.hpp>

namespace skylark::plugin {

class Plugin;

// Installs mouse.
void installMouse(lua_State* L, Plugin& p);

// The screen coordinate argument at pos as a whole number: the fraction dropped and a value
// beyond the int range clamped to its end. A missing or non-number argument, and NaN or an
// infinity, are bad-argument errors.
int reqCoord(lua_State* L, int pos);

}  // namespace skylark::plugin
