// The events table of the plugin API: read-only access to the event history the embedder keeps
// (the latest events, the events after a time, the running totals, the visited zones and the
// per-second series). Every call asks the Events callback for the current snapshot; without one
// every answer is empty or zero. Every call builds new tables.
#pragma once

#include <lua.hpp>

namespace skylark::plugin {

class Plugin;

// Installs events.
void installEvents(lua_State* L, Plugin& p);

}  // namespace skylark::plugin
