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

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "draw/colour.h"
#include "draw/draw_op.h"
#include "plugin/api.h"
#include "plugin/lua_read.h"
#include "plugin/options.h"
#include "plugin/plugin.h"

namespace skylark::plugin {

// Installs draw, map, tac, screen and hud.
void installDraw(lua_State* L, Plugin& p);

// The argument readers of the drawing functions beside those of lua_read.h.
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

// How an argument is read: a required or an optional number, or one of the other readers.
enum class reading : std::uint8_t { Req, Opt, Text, Colour, Plate, Align, Pts };

// One row of the argument table: the argument, the op field it fills and how it is read; a
// number names the member it is read into and, when optional, its default.
struct argRule {
  arg a;
  std::uint32_t field;
  reading how;
  double draw::DrawOp::*num = nullptr;
  double def = 0;
};

// The argument table, one row per arg in the enum's order: both the fields a function fills and
// the reading of each argument come from it.
inline constexpr argRule argRules[] = {
    {arg::X, draw::field::X, reading::Req, &draw::DrawOp::X},
    {arg::Y, draw::field::Y, reading::Req, &draw::DrawOp::Y},
    {arg::Z, draw::field::Z, reading::Req, &draw::DrawOp::Z},
    {arg::X2, draw::field::X2, reading::Req, &draw::DrawOp::X2},
    {arg::Y2, draw::field::Y2, reading::Req, &draw::DrawOp::Y2},
    {arg::Z2, draw::field::Z2, reading::Req, &draw::DrawOp::Z2},
    {arg::W, draw::field::W, reading::Req, &draw::DrawOp::W},
    {arg::H, draw::field::H, reading::Req, &draw::DrawOp::H},
    {arg::R, draw::field::R, reading::Req, &draw::DrawOp::R},
    {arg::Text, draw::field::Text, reading::Text},
    {arg::Colour, draw::field::Colour, reading::Colour},
    {arg::Plate, draw::field::Plate, reading::Plate},
    {arg::Size, draw::field::Size, reading::Opt, &draw::DrawOp::Size, 0},
    {arg::Align, draw::field::Align, reading::Align},
    {arg::Pts, draw::field::Pts, reading::Pts},
    {arg::Thick, draw::field::Thick, reading::Opt, &draw::DrawOp::Thick, 1},
    {arg::Round, draw::field::Round, reading::Opt, &draw::DrawOp::Round, 0},
    {arg::Dash, draw::field::Dash, reading::Opt, &draw::DrawOp::Dash, 0},
    {arg::Head, draw::field::R, reading::Opt, &draw::DrawOp::R, draw::DefaultArrowHead},
    {arg::Dx, draw::field::X2, reading::Opt, &draw::DrawOp::X2, 0},
    {arg::Dy, draw::field::Y2, reading::Opt, &draw::DrawOp::Y2, 0},
};

constexpr bool argRulesInOrder() {
  for (std::size_t i = 0; i < std::size(argRules); ++i) {
    if (static_cast<std::size_t>(argRules[i].a) != i) return false;
  }
  return std::size(argRules) == static_cast<std::size_t>(arg::Dy) + 1;
}
static_assert(argRulesInOrder(), "argRules holds one row per arg, in the enum's order");

template <arg A>
inline constexpr argRule ruleOf = argRules[static_cast<std::size_t>(A)];

// The op field an argument fills.
template <arg A>
constexpr std::uint32_t fieldOf() {
  return ruleOf<A>.field;
}

// Reads the argument at pos into its field. top is the number of arguments: an optional
// argument beyond it is absent and takes its default without asking the interpreter.
template <arg A>
void readArg(lua_State* L, int pos, int top, draw::DrawOp& op) {
  constexpr argRule r = ruleOf<A>;
  if constexpr (r.how == reading::Req) op.*r.num = reqNum(L, pos);
  else if constexpr (r.how == reading::Opt) op.*r.num = pos > top ? r.def : optNum(L, pos, r.def);
  else if constexpr (r.how == reading::Text) reqTextAtByte(L, pos, draw::maxTextLen, op.Text);
  else if constexpr (r.how == reading::Colour) op.Colour = pos > top ? draw::white : optColour(L, pos);
  else if constexpr (r.how == reading::Plate) op.Plate = pos > top ? 0 : optPlate(L, pos);
  else if constexpr (r.how == reading::Align) {
    op.Align.clear();  // optAlign leaves an absent alignment as it finds it
    if (pos <= top) optAlign(L, pos, op.Align);
  }
  else if constexpr (r.how == reading::Pts) polyPts(L, pos, op.Pts);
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
