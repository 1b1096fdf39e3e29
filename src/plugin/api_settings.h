// The settings table of the plugin API and the reading of a manifest's settings declarations.
//
// A plugin declares its settings in plugin.settings, a list of tables {id, label, type, default,
// min, max, format, choices}; parseSettings turns it into Setting records (settings.h), logging
// each entry it has to skip. The plugin reads and writes the current values through the global
// table `settings`: settings.<id> / settings[id] / settings.get(id) read, settings.<id> = v /
// settings[id] = v / settings.set(id, v) write. The global is an empty table whose metatable's
// __index and __newindex (guarded like every API function) reach the plugin's store on every
// access, so a value changed from outside is seen at once.
//
// Every read of a plugin table is raw, and no text form of a plugin value runs a metamethod.
// Texts the host takes from the plugin for a setting are bounded: a text longer than
// maxSettingText is read as its first maxSettingText bytes (a number text that long reads as no
// number), and at most maxSettings entries and maxChoices choices per setting are read. The
// declarations kept are bounded as a whole too: once their texts would pass maxSettingsBytes, the
// entry that would pass it and every entry after it are skipped, so the host's copies of one
// plugin's settings (the store's, and every copy handed out of it) stay small.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <string>
#include <vector>

#include "base/error.h"
#include "plugin/settings.h"

namespace skylark::plugin {

class hostApi;
class Plugin;

// The longest text copied from a plugin for a setting: an id, label, type, format, default text,
// choice, or a value written through the settings table.
inline constexpr std::size_t maxSettingText = 1024;
// The most entries of plugin.settings that are read.
inline constexpr int maxSettings = 256;
// The most choices of one "choice" setting that are read.
inline constexpr int maxChoices = 256;
// The most bytes of text a plugin's declarations may hold together: each id, label, type,
// format, default (its type and its text) and choice counts its length and the size of the
// string that keeps it (so that many empty choices count too).
inline constexpr std::size_t maxSettingsBytes = std::size_t(1) << 20;

// Reads the declarations of the manifest's settings table at the absolute index idx of p's
// state, in the interpreter's table order, logging every skipped entry through h. Leaves the
// stack as it found it; runs no plugin code.
std::vector<Setting> parseSettings(hostApi& h, Plugin& p, int idx);

// Installs the global `settings`.
void installSettings(lua_State* L, Plugin& p);

// Pushes the current value of p's setting id: a number for "number" and "int", a boolean for
// "bool", six upper-case hex digits for "color", the text for "choice" and "key"; nil when id is
// not declared. Returns 1.
int pushValue(lua_State* L, Plugin& p, const std::string& id);

// Sets p's setting id from the Lua value at idx (absent reads as nil) and marks the host dirty.
// Returns the error the caller raises instead; nothing is stored then.
base::MaybeError setValue(lua_State* L, Plugin& p, const std::string& id, int idx);

}  // namespace skylark::plugin
