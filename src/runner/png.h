// larkbench --png: the picture of one tick. The ops the target and its companions published on
// that tick (companions first in host order, the target on top) are laid out on the 2560x1600
// screen through the same stub views the host was given (views.h) and painted by the renderer,
// a shared object loaded only for --png (render/entry.h).
#pragma once

#include "runner/namespaces.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "render/entry.h"
#include "render/scene.h"
#include "runner/flags.h"

namespace larkbench {

// The complaint (with its line end) when --png and --png-tick do not fit the run: --png-tick
// without --png, a --png-tick that is not one of the run's ticks, --png with no tick to draw.
std::optional<std::string> pngFlagsError(const Flags& f);

// The tick --png draws: --png-tick, or the last tick when it is 0.
int pngTick(const Flags& f);

// A scene of the screen and the stub views of a run with these flags, still without ops; its
// views read f at every call, so f must outlive it.
render::Scene pngScene(const Flags& f);

// Where the renderer is looked for, in this order, given the folder of the running executable:
// beside it (the build tree), then in ../lib/larkbench/ (an installed tree, bin/larkbench beside
// lib/larkbench/larkbench-render.so). The executable's folder comes from /proc/self/exe alone,
// never from the environment or the current folder, so whoever can set those cannot choose the
// code --png loads.
std::vector<std::string> rendererPlaces(const std::string& exeFolder);

// Loads the renderer from the first of its places that holds a file. Errors name the file (or
// both places) and why it could not be used.
std::pair<const render::Entry*, base::MaybeError> loadRenderer();

// Paints the scene and writes the picture to path, replacing what is there; leftOut is how many
// shapes the painter left out of a tick too costly to paint whole.
base::MaybeError writePNG(const render::Entry& renderer, const render::Scene& scene,
                          const std::string& path, std::size_t& leftOut);

// Writes bytes to path, replacing what is there; a FIFO with no reader is refused rather than
// waited on. Errors name the file and why.
base::MaybeError writeFile(const std::string& path, std::string_view bytes);

}  // namespace larkbench
