// The drawing tables of the plugin API. draw (overlay pixels), map (world coordinates on the
// in-game map) and tac (world coordinates on the tactical view) record one DrawOp per call in
// the calling plugin's buffer; hud places text lines in a screen corner; screen reports the
// overlay's size. The query functions answer through the projection callbacks of the host's
// options. The camera table (api_camera.h) is built from the same pieces.
//
// A drawing function is a kind, a space and the list of its arguments in reading order, so every
// function of every table reads its arguments the same way: record<kind, space, args...>.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "draw/draw_op.h"
#include "plugin/api.h"
#include "plugin/api_args.h"
#include "plugin/options.h"
#include "plugin/plugin.h"

namespace skylark::plugin {

// Installs draw, map, tac, screen and hud.
void installDraw(lua_State* L, Plugin& p);

// The argument readers of the drawing functions beside those of api_args.h.
void reqText(lua_State* L, int pos, std::string& out);   // a string, or a number as text
void optAlign(lua_State* L, int pos, std::string& out);  // a string; unchanged when absent
// A flat table of numbers {x1, y1, x2, y2, ...}; a non-number element is an error naming it.
void polyPts(lua_State* L, int pos, std::vector<double>& out);

// What one argument of a drawing function fills. Required: the coordinates, sizes and radius
// (numbers) and Text; optional with their defaults: Colour (white), Plate (none), Size 0,
// Align "", Thick 1, Round 0, Dash 0, Head 10 (into R), Dx and Dy 0 (the pixel offset in X2, Y2).
enum class arg : std::uint8_t {
  X, Y, Z, X2, Y2, Z2, W, H, R, Text, Colour, Plate, Size, Align, Pts, Thick, Round, Dash, Head,
  Dx, Dy,
};

// The plugin's scratch op, zeroed (its storage kept) with kind and space set.
draw::DrawOp& freshOp(Plugin& p, draw::Kind kind, draw::Space space);

template <arg A>
void readArg(lua_State* L, int pos, draw::DrawOp& op) {
  using enum arg;
  if constexpr (A == X) op.X = reqNum(L, pos);
  else if constexpr (A == Y) op.Y = reqNum(L, pos);
  else if constexpr (A == Z) op.Z = reqNum(L, pos);
  else if constexpr (A == X2) op.X2 = reqNum(L, pos);
  else if constexpr (A == Y2) op.Y2 = reqNum(L, pos);
  else if constexpr (A == Z2) op.Z2 = reqNum(L, pos);
  else if constexpr (A == W) op.W = reqNum(L, pos);
  else if constexpr (A == H) op.H = reqNum(L, pos);
  else if constexpr (A == R) op.R = reqNum(L, pos);
  else if constexpr (A == Text) reqText(L, pos, op.Text);
  else if constexpr (A == Colour) op.Colour = optColour(L, pos);
  else if constexpr (A == Plate) op.Plate = optPlate(L, pos);
  else if constexpr (A == Size) op.Size = optNum(L, pos, 0);
  else if constexpr (A == Align) optAlign(L, pos, op.Align);
  else if constexpr (A == Pts) polyPts(L, pos, op.Pts);
  else if constexpr (A == Thick) op.Thick = optNum(L, pos, 1);
  else if constexpr (A == Round) op.Round = optNum(L, pos, 0);
  else if constexpr (A == Dash) op.Dash = optNum(L, pos, 0);
  else if constexpr (A == Head) op.R = optNum(L, pos, draw::DefaultArrowHead);
  else if constexpr (A == Dx) op.X2 = optNum(L, pos, 0);
  else if constexpr (A == Dy) op.Y2 = optNum(L, pos, 0);
}

// A drawing function: records kind in space from args, read in order from position 1.
template <draw::Kind K, draw::Space S, arg... A>
int record(lua_State* L, Plugin& p) {
  draw::DrawOp& op = freshOp(p, K, S);
  int pos = 0;
  (readArg<A>(L, ++pos, op), ...);
  p.buf.add(op);
  return 0;
}

// The shapes draw, map and tac share, in one space.
template <draw::Space S>
struct shapes {
  using enum arg;
  using K = draw::Kind;
  static constexpr ApiFn text = record<K::Text, S, X, Y, Text, Colour, Size, Align, Plate>;
  static constexpr ApiFn line = record<K::Line, S, X, Y, X2, Y2, Colour, Thick, Dash>;
  static constexpr ApiFn arrow = record<K::Arrow, S, X, Y, X2, Y2, Colour, Thick, Head, Dash>;
  static constexpr ApiFn rect = record<K::Rect, S, X, Y, X2, Y2, Colour, Thick, Round>;
  static constexpr ApiFn rectFilled = record<K::RectFilled, S, X, Y, X2, Y2, Colour, Round>;
  static constexpr ApiFn circle = record<K::Circle, S, X, Y, R, Colour, Thick>;
  static constexpr ApiFn circleFilled = record<K::CircleFilled, S, X, Y, R, Colour>;
  static constexpr ApiFn poly = record<K::Poly, S, Pts, Colour, Thick>;
  static constexpr ApiFn polyFilled = record<K::PolyFilled, S, Pts, Colour>;
  // Ground circles: world radius; the camera's carry a height after the centre.
  static constexpr bool cam = S == draw::Space::Cam;
  static constexpr ApiFn groundCircle =
      cam ? record<K::GroundCircle, S, X, Y, Z, R, Colour, Thick>
          : record<K::GroundCircle, S, X, Y, R, Colour, Thick>;
  static constexpr ApiFn groundCircleFilled =
      cam ? record<K::GroundCircleFilled, S, X, Y, Z, R, Colour>
          : record<K::GroundCircleFilled, S, X, Y, R, Colour>;
};

// Pushes a projected point as x, y, ok.
int pushProjected(lua_State* L, const Projected& r);

}  // namespace skylark::plugin
