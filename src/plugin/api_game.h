// The game-reading tables of the plugin API: game, player, buffs, stats and flasks. Every
// function answers from the pass's snapshot; unreadable state is answered with readability flags
// and neutral values (percentages 100, empty lists), never with an error. Only wrong arguments
// raise.
#pragma once

#include <lua.hpp>

namespace skylark::plugin {

class Plugin;

// Installs game, player, buffs, stats and flasks, in that order.
void installGame(lua_State* L, Plugin& p);

}  // namespace skylark::plugin
