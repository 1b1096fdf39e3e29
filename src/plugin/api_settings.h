// The settings table of the plugin API and the reading of a manifest's settings declarations.
#pragma once

#include <lua.hpp>

#include <vector>

#include "plugin/settings.h"

namespace skylark::plugin {

class Host;
class Plugin;

// Reads the declarations of the manifest's settings table at the absolute index idx.
std::vector<Setting> parseSettings(Host& h, Plugin& p, int idx);

}  // namespace skylark::plugin
