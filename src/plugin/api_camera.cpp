#include "plugin/api_camera.h"

#include "plugin/api.h"
#include "plugin/api_draw.h"
#include "plugin/host_api.h"
#include "plugin/plugin.h"

namespace skylark::plugin {

namespace {

using enum arg;
using K = draw::Kind;
constexpr draw::Space C = draw::Space::Cam;
using camShapes = shapes<C>;

int available(lua_State* L, Plugin& p) {
  const Options& o = p.host().options();
  lua_pushboolean(L, o.Camera && o.CameraOK && o.CameraOK());
  return 1;
}

int worldToScreen(lua_State* L, Plugin& p) {
  double x = reqNum(L, 1), y = reqNum(L, 2), z = optNum(L, 3, 0);
  const Options& o = p.host().options();
  return pushProjected(L, o.Camera ? o.Camera(x, y, z) : Projected{});
}

// Camera shapes: points carry a height, text carries an optional pixel offset, and a rectangle
// is anchored at a world point, offset (X2, Y2) and sized (W, H) in pixels.
const ApiReg cameraFns[] = {
    {"available", available},
    {"world_to_screen", worldToScreen},
    {"text", record<K::Text, C, X, Y, Z, Text, Colour, Size, Dx, Dy, Align, Plate>},
    {"line", record<K::Line, C, X, Y, Z, X2, Y2, Z2, Colour, Thick, Dash>},
    {"arrow", record<K::Arrow, C, X, Y, Z, X2, Y2, Z2, Colour, Thick, Head, Dash>},
    {"poly", record<K::Poly, C, Pts, Z, Colour, Thick>},
    {"poly_filled", record<K::PolyFilled, C, Pts, Z, Colour>},
    {"circle", record<K::Circle, C, X, Y, Z, R, Colour, Thick>},
    {"circle_filled", record<K::CircleFilled, C, X, Y, Z, R, Colour>},
    {"ground_circle", camShapes::groundCircle},
    {"ground_circle_filled", camShapes::groundCircleFilled},
    {"rect", record<K::Rect, C, X, Y, Z, X2, Y2, W, H, Colour, Thick, Round>},
    {"rect_filled", record<K::RectFilled, C, X, Y, Z, X2, Y2, W, H, Colour, Round>},
};

}  // namespace

void installCamera(lua_State* L, Plugin& p) { Register(L, p, "camera", cameraFns); }

}  // namespace skylark::plugin
