#include "runner/describe.h"

#include <cstdint>
#include <string_view>

#include "base/format.h"
#include "base/quote.h"

namespace larkbench {

namespace {

using skylark::base::AppendFixed;

std::string_view spaceTag(draw::Space space) {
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

// The lines are written straight into the caller's text, piece by piece, each piece as the
// line's format has it: the kind's name and the space tag padded to 14 columns ("text%-10s",
// "%-14s" of "rect_filled" and the tag, ...: all come to the same), "%.0f" and "%.1f" numbers,
// the colour as "%08X" and texts as "%q".
class line {
 public:
  line(std::string& out, const draw::DrawOp& op) : out(out), tag(spaceTag(op.Space)) {}

  line& head(std::string_view name) {
    const std::size_t start = out.size();
    out += name;
    out += tag;
    const std::size_t have = out.size() - start;
    if (have < 14) out.append(14 - have, ' ');
    return *this;
  }
  line& text(std::string_view s) { return out += s, *this; }
  line& n0(double v) { return AppendFixed(out, v, 0), *this; }
  line& n1(double v) { return AppendFixed(out, v, 1), *this; }
  // " x,y"
  line& point(double x, double y) { return text(" ").n0(x).text(",").n0(y); }
  line& hex(std::uint32_t c) { return skylark::base::AppendHex8(out, c), *this; }
  // " RRGGBBAA"
  line& colour(std::uint32_t c) { return text(" ").hex(c); }
  line& quoted(std::string_view s) {
    out += ' ';
    skylark::base::AppendQuoted(out, s);
    return *this;
  }
  line& whole(std::int64_t n) { return text(std::to_string(n)); }

 private:
  std::string& out;
  std::string_view tag;
};

// " dash=%.0f" when the line or arrow is dashed.
void dashSuffix(line& l, const draw::DrawOp& op) {
  if (op.Dash != 0) l.text(" dash=").n0(op.Dash);
}

}  // namespace

void describeTo(std::string& out, const draw::DrawOp& op) {
  line l(out, op);
  const bool cam = op.Space == draw::Space::Cam;

  switch (op.Kind) {
    case draw::Kind::Text:
      // "text%-10s %.0f,%.0f %s %q%s", then size, alignment and plate, each only when set
      l.head("text").point(op.X, op.Y).colour(op.Colour).quoted(op.Text);
      if (op.Size != 0) l.text(" s=").n0(op.Size);
      if (!op.Align.empty()) l.text(" align=").text(op.Align);
      if (op.Plate != 0) l.text(" plate=").hex(op.Plate);
      return;
    case draw::Kind::Line:
      // "line%-10s %.0f,%.0f -> %.0f,%.0f %s w=%.1f%s"
      l.head("line").point(op.X, op.Y).text(" ->").point(op.X2, op.Y2).colour(op.Colour);
      l.text(" w=").n1(op.Thick);
      dashSuffix(l, op);
      return;
    case draw::Kind::Rect:
      if (cam) {
        // "rect%-10s @%.0f,%.0f +(%.0f,%.0f) %.0fx%.0fpx %s w=%.1f r=%.0f"
        l.head("rect").text(" @").n0(op.X).text(",").n0(op.Y).text(" +(").n0(op.X2).text(",");
        l.n0(op.Y2).text(") ").n0(op.W).text("x").n0(op.H).text("px").colour(op.Colour);
      } else {
        // "rect%-10s %.0f,%.0f %.0fx%.0f %s w=%.1f r=%.0f"
        l.head("rect").point(op.X, op.Y).text(" ").n0(op.X2).text("x").n0(op.Y2);
        l.colour(op.Colour);
      }
      l.text(" w=").n1(op.Thick).text(" r=").n0(op.Round);
      return;
    case draw::Kind::RectFilled:
      if (cam) {
        // "%-14s @%.0f,%.0f +(%.0f,%.0f) %.0fx%.0fpx %s r=%.0f"
        l.head("rect_filled").text(" @").n0(op.X).text(",").n0(op.Y).text(" +(").n0(op.X2);
        l.text(",").n0(op.Y2).text(") ").n0(op.W).text("x").n0(op.H).text("px");
      } else {
        // "%-14s %.0f,%.0f %.0fx%.0f %s r=%.0f"
        l.head("rect_filled").point(op.X, op.Y).text(" ").n0(op.X2).text("x").n0(op.Y2);
      }
      l.colour(op.Colour).text(" r=").n0(op.Round);
      return;
    case draw::Kind::Circle:
      // "circle%-8s %.0f,%.0f r=%.0f %s w=%.1f"
      l.head("circle").point(op.X, op.Y).text(" r=").n0(op.R).colour(op.Colour);
      l.text(" w=").n1(op.Thick);
      return;
    case draw::Kind::CircleFilled:
      // "%-14s %.0f,%.0f r=%.0f %s"
      l.head("circle_filled").point(op.X, op.Y).text(" r=").n0(op.R).colour(op.Colour);
      return;
    case draw::Kind::HUDLine:
      // "hud.print     %-12s %s %q%s", the padding only when it is not the default (negative)
      out += "hud.print     ";
      skylark::base::AppendPadded(out, op.Corner, 12);
      l.colour(op.Colour).quoted(op.Text);
      if (op.Pad >= 0) l.text(" pad=").n0(op.Pad);
      return;
    case draw::Kind::GroundCircle:
      // "%-14s %.0f,%.0f r=%.0f(world) %s w=%.1f"
      l.head("ground_circle").point(op.X, op.Y).text(" r=").n0(op.R).text("(world)");
      l.colour(op.Colour).text(" w=").n1(op.Thick);
      return;
    case draw::Kind::GroundCircleFilled:
      // "%-14s %.0f,%.0f r=%.0f(world) %s"
      l.head("ground_circle_filled").point(op.X, op.Y).text(" r=").n0(op.R).text("(world)");
      l.colour(op.Colour);
      return;
    case draw::Kind::Arrow:
      // "arrow%-9s %.0f,%.0f -> %.0f,%.0f %s w=%.1f head=%.0f%s"
      l.head("arrow").point(op.X, op.Y).text(" ->").point(op.X2, op.Y2).colour(op.Colour);
      l.text(" w=").n1(op.Thick).text(" head=").n0(op.R);
      dashSuffix(l, op);
      return;
    case draw::Kind::Poly:
      // "poly%-10s %d pts %s w=%.1f"
      l.head("poly").text(" ").whole(static_cast<std::int64_t>(op.Pts.size() / 2)).text(" pts");
      l.colour(op.Colour).text(" w=").n1(op.Thick);
      return;
    case draw::Kind::PolyFilled:
      // "%-14s %d pts %s"
      l.head("poly_filled").text(" ").whole(static_cast<std::int64_t>(op.Pts.size() / 2));
      l.text(" pts").colour(op.Colour);
      return;
  }
  // A value beyond the last kind.
  skylark::base::Appendf(out, "op kind %d", static_cast<int>(op.Kind));
}

std::string describe(const draw::DrawOp& op) {
  std::string out;
  describeTo(out, op);
  return out;
}

}  // namespace larkbench
