#include "plugin/install.h"

#include <lua.hpp>

#include "plugin/api.h"
#include "plugin/api_camera.h"
#include "plugin/api_draw.h"
#include "plugin/api_entities.h"
#include "plugin/api_events.h"
#include "plugin/api_game.h"
#include "plugin/api_input.h"
#include "plugin/api_mouse.h"
#include "plugin/api_override.h"
#include "plugin/api_settings.h"
#include "plugin/api_terrain.h"
#include "plugin/plugin.h"

namespace skylark::plugin {

namespace {

using Installer = void (*)(lua_State* L, Plugin& p);

// Each installer sets one or more globals of the API.
constexpr Installer installOrder[] = {
    installGame,      // game, player, buffs, stats, flasks
    installEntities,  // entities, routes
    installDraw,      // draw, map, tac, screen, hud
    installInput,     // input, keys
    installMouse,     // mouse
    installOverride,  // override
    installCamera,    // camera
    installTerrain,   // terrain
    installEvents,    // events
    installSettings,  // settings
    installCore,      // log, print, now
};

}  // namespace

void install(Plugin& p) {
  for (Installer i : installOrder) i(p.L, p);
}

}  // namespace skylark::plugin
