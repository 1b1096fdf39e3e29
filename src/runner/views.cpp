#include "runner/views.h"

namespace larkbench {

StubViews stubViews(const Flags& f) {
  const Flags* p = &f;
  auto mapLive = [p] { return p->map && !p->notOk; };
  auto entLive = [p] { return p->entities && !p->notOk; };
  auto tacLive = [p] { return p->tac && !p->notOk; };
  StubViews v;
  v.Project = [=](double wx, double wy) -> plugin::Projected {
    if (!mapLive()) return {};
    return {(wx - p->x) * 0.1 + 1280, (wy - p->y) * 0.1 + 720, true};
  };
  v.Camera = [=](double wx, double wy, double wz) -> plugin::Projected {
    if (!entLive()) return {};
    return {(wx - p->x) * 0.2 + 1280, (wy - p->y) * 0.2 + 800 - 0.1 * wz, true};
  };
  v.CameraOK = entLive;
  v.TacProject = [=](double wx, double wy) -> plugin::Projected {
    if (!tacLive()) return {};
    return {(wx - p->x) / 10 + 1280, (wy - p->y) / 10 + 800, true};
  };
  v.TacShown = tacLive;
  v.TacUnproject = [=](double sx, double sy) -> plugin::Projected {
    if (!tacLive()) return {};
    return {(sx - 1280) * 10 + p->x, (sy - 800) * 10 + p->y, true};
  };
  v.TacZoom = [=]() -> std::pair<double, bool> {
    if (!tacLive()) return {0, false};
    return {10, true};
  };
  return v;
}

}  // namespace larkbench
