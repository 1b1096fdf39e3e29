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

// The op field an argument fills.
template <arg A>
constexpr std::uint32_t fieldOf() {
  using enum arg;
  namespace f = draw::field;
  switch (A) {
    case X: return f::X;
    case Y: return f::Y;
    case Z: return f::Z;
    case X2: case Dx: return f::X2;
    case Y2: case Dy: return f::Y2;
    case Z2: return f::Z2;
    case W: return f::W;
    case H: return f::H;
    case R: case Head: return f::R;
    case Text: return f::Text;
    case Colour: return f::Colour;
    case Plate: return f::Plate;
    case Size: return f::Size;
    case Align: return f::Align;
    case Pts: return f::Pts;
    case Thick: return f::Thick;
    case Round: return f::Round;
    case Dash: return f::Dash;
  }
  return 0;
}

// Reads the argument at pos into its field. top is the number of arguments: an optional
// argument beyond it is absent and takes its default without asking the interpreter.
template <arg A>
void readArg(lua_State* L, int pos, int top, draw::DrawOp& op) {
  using enum arg;
  auto opt = [&](double def) { return pos > top ? def : optNum(L, pos, def); };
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
  else if constexpr (A == Colour) op.Colour = pos > top ? 0xFFFFFFFF : optColour(L, pos);
  else if constexpr (A == Plate) op.Plate = pos > top ? 0 : optPlate(L, pos);
  else if constexpr (A == Size) op.Size = opt(0);
  else if constexpr (A == Align) {
    op.Align.clear();  // optAlign leaves an absent alignment as it finds it
    if (pos <= top) optAlign(L, pos, op.Align);
  }
  else if constexpr (A == Pts) polyPts(L, pos, op.Pts);
  else if constexpr (A == Thick) op.Thick = opt(1);
  else if constexpr (A == Round) op.Round = opt(0);
  else if constexpr (A == Dash) op.Dash = opt(0);
  else if constexpr (A == Head) op.R = opt(draw::DefaultArrowHead);
  else if constexpr (A == Dx) op.X2 = opt(0);
  else if constexpr (A == Dy) op.Y2 = opt(0);
}

// A drawing function: records kind in space from args, read in order from position 1.
//
// The op is filled in its slot of the buffer, where it stays when it is usable: only the fields
// the arguments fill are written (the others are zeroed) and cleaned, and the argument count is
// read once. A full buffer still reads the arguments, into the scratch op, so that a bad
// argument is an error whether or not the op could be kept.
template <draw::Kind K, draw::Space S, arg... A>
int record(lua_State* L, Plugin& p) {
  constexpr std::uint32_t fields = (fieldOf<A>() | ... | 0u);
  const int top = lua_gettop(L);
  draw::DrawOp* slot = p.buf.slot();
  draw::DrawOp& op = slot ? *slot : p.drawScratch;
  draw::zeroOthers<fields>(op, K, S);
  int pos = 0;
  (readArg<A>(L, ++pos, top, op), ...);
  if (!slot) {
    p.buf.overflow = true;
    return 0;
  }
  p.buf.keep(draw::CleanFields<fields>(op));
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
