// The boundary between larkbench and its renderer. The renderer is a shared object of its own,
// larkbench-render.so beside the larkbench executable, which the runner loads (dlopen) only for
// --png and --profile-png, so that a run without either loads no more libraries than before:
// cairo, FreeType and their dependencies come in with the renderer and with nothing else.
//
// The object exports one C function, larkbench_render_entry, which returns its Entry: a painter
// of a tick's Scene and one of a profile's flame graph. The runner refuses an Entry whose
// version or type sizes differ from its own: both sides share the Scene, DrawOp and Flame
// types, so an object left over from another build must not be used.
#pragma once

#include <cstddef>
#include <string>

#include "base/error.h"
#include "render/flame.h"
#include "render/scene.h"

namespace skylark::render {

inline constexpr const char* rendererFile = "larkbench-render.so";
inline constexpr const char* entrySymbol = "larkbench_render_entry";
inline constexpr int entryVersion = 3;

// A picture encoded as PNG bytes, or why there is none.
struct Encoded {
  std::string png;
  base::MaybeError err;
  // The shapes left out of the picture because painting them would have cost more than the
  // picture affords (render/budget.h).
  std::size_t leftOut = 0;
};

struct Entry {
  int version = entryVersion;
  std::size_t sceneSize = sizeof(Scene);
  std::size_t opSize = sizeof(draw::DrawOp);
  // Paints the scene over the dark background and encodes it: Width by Height pixels, RGB.
  Encoded (*encode)(const Scene& scene) = nullptr;
  // Paints a flame graph (flame.h) the same way: flameWidth by FlameHeight pixels.
  std::size_t flameSize = sizeof(Flame);
  Encoded (*flame)(const Flame& graph) = nullptr;
};

using EntryFunction = const Entry* (*)();

}  // namespace skylark::render
