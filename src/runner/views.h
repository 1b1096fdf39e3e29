// The runner's stand-ins for the game's views: the screen size and the linear stub projections
// of the in-game map, the tactical view and the game camera. The host's Options are filled from
// them, and so is the --png picture, so that what is drawn agrees with what the plugin was told.
//
// A view is live when its flag is set and --not-ok is not (the map by --map, the tactical view
// by --tac, the camera by --entities); a view that is not live refuses every point (0, 0, not
// ok). x and y are the --x and --y values themselves, not the fake game's narrowed copies:
//   map:     ((wx - x) * 0.1 + 1280, (wy - y) * 0.1 + 720)
//   camera:  ((wx - x) * 0.2 + 1280, (wy - y) * 0.2 + 800 - 0.1 * wz)
//   tactical ((wx - x) / 10 + 1280, (wy - y) / 10 + 800), unprojected by the inverse, zoom 10
#pragma once

#include "runner/namespaces.h"

#include <functional>
#include <utility>

#include "plugin/options.h"
#include "runner/flags.h"

namespace larkbench {

inline constexpr int screenW = 2560, screenH = 1600;

struct StubViews {
  plugin::Projector Project;  // the map
  std::function<plugin::Projected(double wx, double wy, double wz)> Camera;
  std::function<bool()> CameraOK;
  plugin::Projector TacProject;
  std::function<bool()> TacShown;
  plugin::Projector TacUnproject;
  std::function<std::pair<double, bool>()> TacZoom;
};

// The stubs for a run with these flags. They read f at every call, so that a scenario's changes
// show; f must outlive them.
StubViews stubViews(const Flags& f);

}  // namespace larkbench
