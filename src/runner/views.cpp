#include "runner/views.h"

namespace larkbench {

StubViews stubViews(const Flags& f) {
  const bool live = !f.notOk;
  const bool mapLive = f.map && live, entLive = f.entities && live, tacLive = f.tac && live;
  const double px = f.x, py = f.y;
  StubViews v;
  v.Project = [=](double wx, double wy) -> plugin::Projected {
    if (!mapLive) return {};
    return {(wx - px) * 0.1 + 1280, (wy - py) * 0.1 + 720, true};
  };
  v.Camera = [=](double wx, double wy, double wz) -> plugin::Projected {
    if (!entLive) return {};
    return {(wx - px) * 0.2 + 1280, (wy - py) * 0.2 + 800 - 0.1 * wz, true};
  };
  v.CameraOK = [=] { return entLive; };
  v.TacProject = [=](double wx, double wy) -> plugin::Projected {
    if (!tacLive) return {};
    return {(wx - px) / 10 + 1280, (wy - py) / 10 + 800, true};
  };
  v.TacShown = [=] { return tacLive; };
  v.TacUnproject = [=](double sx, double sy) -> plugin::Projected {
    if (!tacLive) return {};
    return {(sx - 1280) * 10 + px, (sy - 800) * 10 + py, true};
  };
  v.TacZoom = [=]() -> std::pair<double, bool> {
    if (!tacLive) return {0, false};
    return {10, true};
  };
  return v;
}

}  // namespace larkbench
