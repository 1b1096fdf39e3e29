// The override table of the plugin API: a plugin asks the host's override engine for one short
// session that holds keys, neutralises keys the user holds and steers the cursor. begin runs
// the host's checks (mayOverride, then mayOverrideKeys for keys and mayMouse for steering),
// the request's shape checks, then the engine's own. Refusals decided before the engine and the
// engine's errors are logged through the rate limiter; the shape checks are not. Every begin,
// whatever its outcome, is also handed to the host's attempt observer (Options.Attempt). Only a
// request that is not a table raises.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "base/format.h"

namespace skylark::plugin {

class Plugin;

// Installs override.
void installOverride(lua_State* L, Plugin& p);

// The texts of the table at idx (list part in order first): each string or number value,
// cut to maxKeyNameBytes and lower-cased, when not empty; at most maxOverrideListKeys of them.
// Anything but a table gives an empty list.
std::vector<std::string> stringList(lua_State* L, int idx);

// A request's ms as a session length: NaN is 0, and values beyond what a duration holds are
// clamped (in double, before the conversion) to maxRequestMs either way.
inline constexpr std::int64_t maxRequestMs = base::Duration::max().count() / 1000000;
base::Duration requestDuration(double ms);

}  // namespace skylark::plugin
