#include "runner/fixtures.h"

#include <cmath>

namespace larkbench {

using skylark::game::Entity;
using skylark::game::Route;

namespace {
Entity layoutRow(std::uint64_t addr, std::uint32_t id, const char* cls, const char* path,
                 const char* name, double dx, double dy, float x, float y) {
  Entity e;
  e.Addr = addr;
  e.ID = id;
  e.Class = cls;
  e.Path = std::string("MapLayout/") + path;
  e.Name = name;
  e.AnimID = -1;
  e.Approximate = true;
  e.X = static_cast<float>(x + dx);
  e.Y = static_cast<float>(y + dy);
  e.Dist = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  return e;
}
}  // namespace

std::vector<Entity> fixtureLandmarks(const std::vector<Entity>& rows, float x, float y) {
  // Landmark kinds are not classified yet, so no entity row qualifies; the map-layout rows
  // stand alone.
  (void)rows;
  std::vector<Entity> out;
  out.push_back(layoutRow(0x4000000000000000ULL, 0, "MapTravel", "fixture_exit",
                          "way onward (map layout)", 2300, -1150, x, y));
  out.push_back(layoutRow(0x4000000000000001ULL, 1, "MapArena", "fixture_arena",
                          "arena (map layout)", -1600, 1900, x, y));
  return out;
}

double PathLength(const std::vector<double>& pts) {
  double total = 0;
  for (std::size_t i = 2; i + 1 < pts.size(); i += 2) {
    total += std::hypot(pts[i] - pts[i - 2], pts[i + 1] - pts[i - 1]);
  }
  return total;
}

std::vector<Route> fixtureRoutes(float x, float y) {
  struct routeOffsets {
    const char* kind;
    double off[10];
  };
  static const routeOffsets routes[] = {
      {"travel", {0, 0, -126, -24, -210, -72, -336, -102, -420, -120}},
      {"chests", {0, 0, 78, -76, 130, -228, 208, -323, 260, -380}},
  };
  std::vector<Route> out;
  for (const routeOffsets& s : routes) {
    Route r;
    r.Kind = s.kind;
    for (int i = 0; i < 10; i += 2) {
      r.Pts.push_back(static_cast<double>(x) + s.off[i]);
      r.Pts.push_back(static_cast<double>(y) + s.off[i + 1]);
    }
    r.Length = PathLength(r.Pts);
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace larkbench
