#include "runner/describe.h"

#include <cstdint>

#include "base/format.h"

namespace larkbench {


using skylark::base::Sprintf;

namespace {

const char* spaceTag(draw::Space space) {
  switch (space) {
    case draw::Space::World:
      return " [world]";
    case draw::Space::Cam:
      return " [camera]";
    case draw::Space::Tac:
      return " [tac]";
    case draw::Space::Screen:
      break;
  }
  return "";  // Screen, and any value beyond the last space
}

std::string dashSuffix(const draw::DrawOp& op) {
  return op.Dash != 0 ? Sprintf(" dash=%.0f", op.Dash) : std::string();
}

// The extras of a text op: size, alignment and plate, each only when set.
std::string textSuffix(const draw::DrawOp& op) {
  std::string s;
  if (op.Size != 0) s += Sprintf(" s=%.0f", op.Size);
  if (!op.Align.empty()) s += " align=" + op.Align;
  if (op.Plate != 0) s += Sprintf(" plate=%08X", op.Plate);
  return s;
}

// A HUD line's padding, shown only when it is not the default (negative).
std::string padSuffix(const draw::DrawOp& op) {
  return op.Pad >= 0 ? Sprintf(" pad=%.0f", op.Pad) : std::string();
}

}  // namespace

std::string describe(const draw::DrawOp& op) {
  const std::string tag = spaceTag(op.Space);
  const std::string colour = Sprintf("%08X", op.Colour);
  const auto points = static_cast<std::int64_t>(op.Pts.size() / 2);
  const bool cam = op.Space == draw::Space::Cam;

  switch (op.Kind) {
    case draw::Kind::Text:
      return Sprintf("text%-10s %.0f,%.0f %s %q%s", tag, op.X, op.Y, colour, op.Text,
                     textSuffix(op));
    case draw::Kind::Line:
      return Sprintf("line%-10s %.0f,%.0f -> %.0f,%.0f %s w=%.1f%s", tag, op.X, op.Y, op.X2,
                     op.Y2, colour, op.Thick, dashSuffix(op));
    case draw::Kind::Rect:
      if (cam) {
        return Sprintf("rect%-10s @%.0f,%.0f +(%.0f,%.0f) %.0fx%.0fpx %s w=%.1f r=%.0f", tag, op.X,
                       op.Y, op.X2, op.Y2, op.W, op.H, colour, op.Thick, op.Round);
      }
      return Sprintf("rect%-10s %.0f,%.0f %.0fx%.0f %s w=%.1f r=%.0f", tag, op.X, op.Y, op.X2,
                     op.Y2, colour, op.Thick, op.Round);
    case draw::Kind::RectFilled:
      if (cam) {
        return Sprintf("%-14s @%.0f,%.0f +(%.0f,%.0f) %.0fx%.0fpx %s r=%.0f", "rect_filled" + tag,
                       op.X, op.Y, op.X2, op.Y2, op.W, op.H, colour, op.Round);
      }
      return Sprintf("%-14s %.0f,%.0f %.0fx%.0f %s r=%.0f", "rect_filled" + tag, op.X, op.Y,
                     op.X2, op.Y2, colour, op.Round);
    case draw::Kind::Circle:
      return Sprintf("circle%-8s %.0f,%.0f r=%.0f %s w=%.1f", tag, op.X, op.Y, op.R, colour,
                     op.Thick);
    case draw::Kind::CircleFilled:
      return Sprintf("%-14s %.0f,%.0f r=%.0f %s", "circle_filled" + tag, op.X, op.Y, op.R, colour);
    case draw::Kind::HUDLine:
      return Sprintf("hud.print     %-12s %s %q%s", op.Corner, colour, op.Text, padSuffix(op));
    case draw::Kind::GroundCircle:
      return Sprintf("%-14s %.0f,%.0f r=%.0f(world) %s w=%.1f", "ground_circle" + tag, op.X, op.Y,
                     op.R, colour, op.Thick);
    case draw::Kind::GroundCircleFilled:
      return Sprintf("%-14s %.0f,%.0f r=%.0f(world) %s", "ground_circle_filled" + tag, op.X, op.Y,
                     op.R, colour);
    case draw::Kind::Arrow:
      return Sprintf("arrow%-9s %.0f,%.0f -> %.0f,%.0f %s w=%.1f head=%.0f%s", tag, op.X, op.Y,
                     op.X2, op.Y2, colour, op.Thick, op.R, dashSuffix(op));
    case draw::Kind::Poly:
      return Sprintf("poly%-10s %d pts %s w=%.1f", tag, points, colour, op.Thick);
    case draw::Kind::PolyFilled:
      return Sprintf("%-14s %d pts %s", "poly_filled" + tag, points, colour);
  }
  return Sprintf("op kind %d", static_cast<int>(op.Kind));  // a value beyond the last kind
}

}  // namespace larkbench
