// A picture of one tick: what a plugin host's published draw ops look like on the screen.
//
// A Scene holds the ops of every plugin to be shown, in painting order, the screen size, the
// views' projections and the player's world position. Layout (layout.h) turns it into pixel
// shapes; the painter (the larkbench-render shared object, entry.h) paints those shapes with
// cairo and encodes the picture as a PNG. Nothing here reads the game: the projections are the
// ones the plugins were given, so the picture agrees with what their queries answered.
//
// Spaces. Screen ops are in overlay pixels. World ops go through Map, Tac ops through Tac and
// camera ops through Camera (with their heights). A projection that is absent, refuses a point
// (ok false) or answers a point that is not finite or lies beyond maxPixel in either direction
// leaves that whole op out. Ops of an unknown kind or space are left out too.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "draw/draw_op.h"

namespace skylark::render {

// A projected point; ok false when the view refused it.
struct Point {
  double x = 0, y = 0;
  bool ok = false;
};

using Projector2 = std::function<Point(double wx, double wy)>;
using Projector3 = std::function<Point(double wx, double wy, double wz)>;

// Projected points further off the screen than this are refused: nothing that far away shows,
// and the painter's fixed-point arithmetic stays exact.
inline constexpr double maxPixel = 1e6;

struct Scene {
  int Width = 2560;
  int Height = 1600;
  // Every op to paint, in painting order (a later op covers an earlier one).
  std::vector<draw::DrawOp> Ops;
  Projector2 Map;      // World ops
  Projector2 Tac;      // Tac ops
  Projector3 Camera;   // Cam ops
  // The player's world position, marked faintly in every view that projects it.
  double PlayerX = 0, PlayerY = 0;
};

}  // namespace skylark::render
