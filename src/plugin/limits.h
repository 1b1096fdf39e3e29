// The limits on what a plugin hands the host. A plugin's own memory is capped inside its state
// (sandbox::maxStateBytes); these bound what the host copies out of it, so that no plugin can
// grow the host through a long text or a long list. A text cut at its limit ends with
// sandbox::cutMarker, except a HUD line, which keeps the plain cut every draw op text has.
#pragma once

#include <cstddef>

namespace skylark::plugin {

// A plugin file; a larger one fails to load.
inline constexpr std::size_t maxPluginFileBytes = std::size_t(4) << 20;
// The manifest's name, author and version, each.
inline constexpr std::size_t maxManifestTextBytes = 256;
// One declared key (plugin.keys, plugin.override.keys); a longer text cannot be a key name.
inline constexpr std::size_t maxKeyBytes = 64;
// Declared keys read from plugin.keys, and from plugin.override.keys.
inline constexpr int maxDeclaredKeys = 128;
// Entries read from a plugin's list of keys (plugin.keys, plugin.override.keys, the suppress
// and hold lists of override.begin), whatever they hold: a list of a million values that are
// not names would otherwise be walked to its end, and the manifest is read with no deadline.
inline constexpr int maxListEntries = 1024;
// The text of one log or print call.
inline constexpr std::size_t maxLogBytes = 4096;
// A HUD corner name (hud.at).
inline constexpr std::size_t maxCornerBytes = 64;

}  // namespace skylark::plugin
