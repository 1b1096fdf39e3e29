// The entities and routes tables of the plugin API: the entity rows around the player, the
// nearest row passing a filter, the landmarks, monster packs by proximity, and the routes to
// show. Each function reads the pass's snapshot; unreadable lists come with false flags.
#pragma once

#include <lua.hpp>

namespace skylark::plugin {

class Plugin;

// Installs entities and routes, in that order, and keeps in L's registry the small Lua function
// every entity record is built with (see api_entities.cpp).
void installEntities(lua_State* L, Plugin& p);

}  // namespace skylark::plugin
