// The camera table: shapes in world coordinates with a height, seen through the game camera,
// and the camera's point projection.
#include "plugin/api.h"
#include "plugin/api_draw.h"
#include "plugin/colour.h"
#include "plugin/host.h"

namespace skylark::plugin {

namespace {

// A camera shape: points carry a height, text carries an optional pixel offset.
ApiFn camShape(std::uint8_t kind) {
  using enum arg;
  switch (kind) {
    case KindText: return recorder(kind, Cam, {X, Y, Z, Text, Colour, Size, Dx, Dy, Align, Plate});
    case KindLine: return recorder(kind, Cam, {X, Y, Z, X2, Y2, Z2, Colour, Thick, Dash});
    case KindArrow: return recorder(kind, Cam, {X, Y, Z, X2, Y2, Z2, Colour, Thick, Head, Dash});
    case KindPoly: return recorder(kind, Cam, {Pts, Z, Colour, Thick});
    case KindPolyFilled: return recorder(kind, Cam, {Pts, Z, Colour});
    case KindCircle: return recorder(kind, Cam, {X, Y, Z, R, Colour, Thick});
    default: return recorder(kind, Cam, {X, Y, Z, R, Colour});  // KindCircleFilled
  }
}

// A camera rectangle: anchored at a world point, offset (X2, Y2) and sized (W, H) in pixels.
ApiFn camRect(std::uint8_t kind) {
  using enum arg;
  if (kind == KindRect) return recorder(kind, Cam, {X, Y, Z, X2, Y2, W, H, Colour, Thick, Round});
  return recorder(kind, Cam, {X, Y, Z, X2, Y2, W, H, Colour, Round});
}

}  // namespace

void installCamera(Host& h, Plugin& p) {
  Register(p.L, p, "camera",
           {
               {"available",
                [&h](lua_State* L, Plugin&) {
                  const Options& o = h.options();
                  lua_pushboolean(L, o.Camera && o.CameraOK && o.CameraOK());
                  return 1;
                }},
               {"world_to_screen",
                [&h](lua_State* L, Plugin&) {
                  double x = reqNum(L, 1), y = reqNum(L, 2), z = optNum(L, 3, 0);
                  const Options& o = h.options();
                  return pushProjected(L, o.Camera ? o.Camera(x, y, z) : Projected{});
                }},
               {"text", camShape(KindText)},
               {"line", camShape(KindLine)},
               {"arrow", camShape(KindArrow)},
               {"poly", camShape(KindPoly)},
               {"poly_filled", camShape(KindPolyFilled)},
               {"circle", camShape(KindCircle)},
               {"circle_filled", camShape(KindCircleFilled)},
               {"ground_circle", groundShape(Cam, KindGroundCircle)},
               {"ground_circle_filled", groundShape(Cam, KindGroundCircleFilled)},
               {"rect", camRect(KindRect)},
               {"rect_filled", camRect(KindRectFilled)},
           });
}

}  // namespace skylark::plugin
