// The camera table: shapes in world coordinates with a height, seen through the game camera,
// and the camera's point projection.
#pragma once

#include <lua.hpp>

namespace skylark::plugin {

class Plugin;

// Installs camera.
void installCamera(lua_State* L, Plugin& p);

}  // namespace skylark::plugin
