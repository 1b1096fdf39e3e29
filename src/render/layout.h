// Layout: where each op of a Scene lands on the screen, as pixel shapes the painter draws one by
// one in order. It is pure arithmetic (no fonts, no pixels), so every placement rule is tested
// here; the painter adds only what needs the font (text widths for alignment, plates).
//
// The rules, per kind (sizes are pixels in every space unless said otherwise):
//   text         Top-left of its first line at the anchor (X, Y); camera text at the projected
//                point moved by the offset (X2, Y2). Align "center"/"centre" centres the lines
//                on the anchor, "right" ends them there, anything else starts them there. Size
//                0 or less means defaultTextSize. A line break starts a new line below. A plate
//                is a filled box behind all the lines.
//   line, arrow  From (X, Y) to (X2, Y2) (camera: heights Z and Z2), Thick wide, dashed with
//                equal dashes and gaps of Dash when Dash is not 0: at least minDash, and at
//                least minDashOfWidth of the width (a finer pattern on a wide line reads as a
//                solid band, and every dash costs the painter a piece of its own). The part
//                of the line far off the screen is cut away before painting (the dash pattern
//                keeps its phase). An arrow's head is a filled triangle R long and R wide whose
//                tip is the end point; its shaft stops at the head.
//   rect         Screen, map and tactical: the corners (X, Y) and (X + X2, Y + Y2), each
//                projected. Camera: top-left at the projected (X, Y, Z) moved by (X2, Y2), W by
//                H. Round rounds the corners, at most half the shorter side. Outlined Thick
//                wide, or filled.
//   circle       Centre at the projected (X, Y[, Z]); radius R pixels; outlined or filled.
//   ground circle A circle of R world units around (X, Y) on the ground (at height Z for the
//                camera): a ring of projected points, outlined or filled. On the screen R is
//                pixels.
//   poly         The points of Pts (at height Z for the camera), closed; outlined or filled.
//                An outline (a ground circle's ring too) that reaches further off the screen
//                than the screen's own width or height is cut where it leaves the screen by
//                more than its stroke and miter joins can reach, into open runs, so that it
//                costs the painter what its visible part costs; if nothing of it is left, it
//                is left out.
//   hud.print    A line of hudTextSize text in its corner ("top-left", "top-right",
//                "bottom-left", "bottom-right", any case; anything else is top-left). Each
//                corner stacks its lines in the order printed, inward from the corner, one
//                hudLineHeight apart; a line stands Pad pixels in from both of its corner's
//                edges (hudDefaultPad when Pad is negative); a line with line breaks takes a
//                place per line. Top corners stack downward, bottom
//                corners upward; left corners start their text at the edge, right corners end
//                it there.
// Every colour is the op's Colour, alpha included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/scene.h"

namespace skylark::render {

inline constexpr double defaultTextSize = 16;
inline constexpr double textLineFactor = 1.25;  // line height as a multiple of the text size
inline constexpr double hudTextSize = 16;
inline constexpr double hudLineHeight = hudTextSize * textLineFactor;
inline constexpr double hudDefaultPad = 10;
inline constexpr double minDash = 1;  // shorter dashes would cost the painter without end
inline constexpr double minDashOfWidth = 0.25;  // and no dash is shorter than this of its width
// How far beyond its corner a miter join can reach, in line widths: half cairo's default miter
// limit of 10, which the painter keeps.
inline constexpr double miterReach = 5;
inline constexpr std::uint32_t markColour = 0xFFFFFF38;  // the faint orientation marks

struct Pixel {
  double x = 0, y = 0;
  bool operator==(const Pixel&) const = default;
};

enum class Align : std::uint8_t { Left, Center, Right };

struct Shape {
  enum class Type : std::uint8_t { Line, Rect, Circle, Poly, Text };
  Type type = Type::Line;
  bool filled = false;
  std::uint32_t colour = 0;
  double thick = 0;  // line and outline width; 0 paints no outline
  // Line: start and end. Rect: top-left and bottom-right. Circle: the centre. Poly: the
  // corners, closed unless runs says otherwise. Text: the anchor.
  std::vector<Pixel> pts;
  // Poly outline cut at the screen's edge: where in pts each open run starts (runs[0] is 0).
  // Empty for a closed polygon.
  std::vector<std::size_t> runs;
  double r = 0;           // Circle: radius; Rect: corner rounding
  double dash = 0;        // Line: dash and gap length; 0 is solid
  double dashOffset = 0;  // Line: how far into the dash pattern the start lies
  std::string text;       // Text: the text, lines separated by line breaks
  double size = 0;        // Text: the text size
  render::Align align = render::Align::Left;
  std::uint32_t plate = 0;  // Text: the plate's colour, 0 for none
};

// The faint marks that orient a reader: a cross at the screen's centre and a ring at the
// player's position in each view that projects it.
std::vector<Shape> Marks(const Scene& scene);

// The shapes of the scene's ops, in painting order.
std::vector<Shape> Shapes(const Scene& scene);

// Marks, then Shapes: everything the painter paints over the background.
std::vector<Shape> Layout(const Scene& scene);

}  // namespace skylark::render
