#include "runner/describe.h"

#include <cstdint>

#include "base/format.h"

namespace larkbench {

namespace sp = skylark::plugin;
using skylark::base::Sprintf;

namespace {

const char* spaceTag(std::uint8_t space) {
  switch (space) {
    case sp::World:
      return " [world]";
    case sp::Cam:
      return " [camera]";
    case sp::Tac:
      return " [tac]";
    default:
      return "";
  }
}

std::string dashSuffix(const sp::DrawOp& op) {
  return op.Dash != 0 ? Sprintf(" dash=%.0f", op.Dash) : std::string();
}

// The extras of a text op: size, alignment and plate, each only when set.
std::string textSuffix(const sp::DrawOp& op) {
  std::string s;
  if (op.Size != 0) s += Sprintf(" s=%.0f", op.Size);
  if (!op.Align.empty()) s += " align=" + op.Align;
  if (op.Plate != 0) s += Sprintf(" plate=%08X", op.Plate);
  return s;
}

// A HUD line's padding, shown only when it is not the default (negative).
std::string padSuffix(const sp::DrawOp& op) {
  return op.Pad >= 0 ? Sprintf(" pad=%.0f", op.Pad) : std::string();
}

}  // namespace

std::string describe(const sp::DrawOp& op) {
  const std::string tag = spaceTag(op.Space);
  const std::string colour = Sprintf("%08X", op.Colour);
  const auto points = static_cast<std::int64_t>(op.Pts.size() / 2);
  const bool cam = op.Space == sp::Cam;

  switch (op.Kind) {
    case sp::KindText:
      return Sprintf("text%-10s %.0f,%.0f %s %q%s", tag, op.X, op.Y, colour, op.Text,
                     textSuffix(op));
    case sp::KindLine:
      return Sprintf("line%-10s %.0f,%.0f -> %.0f,%.0f %s w=%.1f%s", tag, op.X, op.Y, op.X2,
                     op.Y2, colour, op.Thick, dashSuffix(op));
    case sp::KindRect:
      if (cam) {
        return Sprintf("rect%-10s @%.0f,%.0f +(%.0f,%.0f) %.0fx%.0fpx %s w=%.1f r=%.0f", tag, op.X,
                       op.Y, op.X2, op.Y2, op.W, op.H, colour, op.Thick, op.Round);
      }
      return Sprintf("rect%-10s %.0f,%.0f %.0fx%.0f %s w=%.1f r=%.0f", tag, op.X, op.Y, op.X2,
                     op.Y2, colour, op.Thick, op.Round);
    case sp::KindRectFilled:
      if (cam) {
        return Sprintf("%-14s @%.0f,%.0f +(%.0f,%.0f) %.0fx%.0fpx %s r=%.0f", "rect_filled" + tag,
                       op.X, op.Y, op.X2, op.Y2, op.W, op.H, colour, op.Round);
      }
      return Sprintf("%-14s %.0f,%.0f %.0fx%.0f %s r=%.0f", "rect_filled" + tag, op.X, op.Y,
                     op.X2, op.Y2, colour, op.Round);
    case sp::KindCircle:
      return Sprintf("circle%-8s %.0f,%.0f r=%.0f %s w=%.1f", tag, op.X, op.Y, op.R, colour,
                     op.Thick);
    case sp::KindCircleFilled:
      return Sprintf("%-14s %.0f,%.0f r=%.0f %s", "circle_filled" + tag, op.X, op.Y, op.R, colour);
    case sp::KindHUDLine:
      return Sprintf("hud.print     %-12s %s %q%s", op.Corner, colour, op.Text, padSuffix(op));
    case sp::KindGroundCircle:
      return Sprintf("%-14s %.0f,%.0f r=%.0f(world) %s w=%.1f", "ground_circle" + tag, op.X, op.Y,
                     op.R, colour, op.Thick);
    case sp::KindGroundCircleFilled:
      return Sprintf("%-14s %.0f,%.0f r=%.0f(world) %s", "ground_circle_filled" + tag, op.X, op.Y,
                     op.R, colour);
    case sp::KindArrow:
      return Sprintf("arrow%-9s %.0f,%.0f -> %.0f,%.0f %s w=%.1f head=%.0f%s", tag, op.X, op.Y,
                     op.X2, op.Y2, colour, op.Thick, op.R, dashSuffix(op));
    case sp::KindPoly:
      return Sprintf("poly%-10s %d pts %s w=%.1f", tag, points, colour, op.Thick);
    case sp::KindPolyFilled:
      return Sprintf("%-14s %d pts %s", "poly_filled" + tag, points, colour);
    default:
      return Sprintf("op kind %d", static_cast<int>(op.Kind));
  }
}

}  // namespace larkbench
