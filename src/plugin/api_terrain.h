// The terrain table of the plugin API: the current zone's walkability grid, fetched from the
// embedder's Terrain callback on every call (nothing is cached) and shared, never copied.
#pragma once

#include <lua.hpp>

namespace skylark::plugin {

class Plugin;

// Installs terrain.
void installTerrain(lua_State* L, Plugin& p);

}  // namespace skylark::plugin
