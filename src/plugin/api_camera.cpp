// The camera table: shapes in world coordinates with a height, seen through the game camera,
// and the camera's point projection.
#include "plugin/api.h"
#include "plugin/api_draw.h"
#include "plugin/colour.h"
#include "plugin/host.h"

namespace skylark::plugin {

namespace {

// A camera shape: points carry a height, text carries a pixel offset.
ApiFn camShape(std::uint8_t kind) {
  return [kind](lua_State* L, Plugin& p) -> int {
    DrawOp& op = freshOp(p, kind, Cam);
    switch (kind) {
      case KindText:
        op.X = reqNum(L, 1);
        op.Y = reqNum(L, 2);
        op.Z = reqNum(L, 3);
        reqText(L, 4, op.Text);
        op.Colour = optColour(L, 5);
        op.Size = optNum(L, 6, 0);
        op.X2 = optNum(L, 7, 0);
        op.Y2 = optNum(L, 8, 0);
        optAlign(L, 9, op.Align);
        op.Plate = optPlate(L, 10);
        break;
      case KindLine:
      case KindArrow:
        op.X = reqNum(L, 1);
        op.Y = reqNum(L, 2);
        op.Z = reqNum(L, 3);
        op.X2 = reqNum(L, 4);
        op.Y2 = reqNum(L, 5);
        op.Z2 = reqNum(L, 6);
        op.Colour = optColour(L, 7);
        op.Thick = optNum(L, 8, 1);
        if (kind == KindArrow) {
          op.R = optNum(L, 9, DefaultArrowHead);
          op.Dash = optNum(L, 10, 0);
        } else {
          op.Dash = optNum(L, 9, 0);
        }
        break;
      case KindPoly:
      case KindPolyFilled:
        polyPts(L, 1, op.Pts);
        op.Z = reqNum(L, 2);
        op.Colour = optColour(L, 3);
        if (kind == KindPoly) op.Thick = optNum(L, 4, 1);
        break;
      case KindCircle:
      case KindCircleFilled:
        op.X = reqNum(L, 1);
        op.Y = reqNum(L, 2);
        op.Z = reqNum(L, 3);
        op.R = reqNum(L, 4);
        op.Colour = optColour(L, 5);
        if (kind == KindCircle) op.Thick = optNum(L, 6, 1);
        break;
    }
    p.buf.add(op);
    return 0;
  };
}

// A camera rectangle: anchored at a world point, offset and sized in pixels.
ApiFn camRect(std::uint8_t kind) {
  return [kind](lua_State* L, Plugin& p) -> int {
    DrawOp& op = freshOp(p, kind, Cam);
    op.X = reqNum(L, 1);
    op.Y = reqNum(L, 2);
    op.Z = reqNum(L, 3);
    op.X2 = reqNum(L, 4);
    op.Y2 = reqNum(L, 5);
    op.W = reqNum(L, 6);
    op.H = reqNum(L, 7);
    op.Colour = optColour(L, 8);
    if (kind == KindRect) {
      op.Thick = optNum(L, 9, 1);
      op.Round = optNum(L, 10, 0);
    } else {
      op.Round = optNum(L, 9, 0);
    }
    p.buf.add(op);
    return 0;
  };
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
