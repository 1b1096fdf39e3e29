#include "render/layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>

#include "base/saturate.h"
#include "base/text.h"

namespace skylark::render {

namespace {

using draw::DrawOp;
using draw::Kind;
using draw::Space;

inline constexpr double markCross = 12;  // half the length of the centre cross's arms
inline constexpr double markRing = 8;    // radius of a player mark
inline constexpr int minRing = 16, maxRing = 720;  // points of a ground circle's ring
inline constexpr double ringStep = 4;  // pixels between neighbouring points of a ring

Shape shape(Shape::Type type, bool filled, std::uint32_t colour, double thick,
            std::vector<Pixel> pts, double r = 0) {
  Shape s;
  s.type = type;
  s.filled = filled;
  s.colour = colour;
  s.thick = thick;
  s.pts = std::move(pts);
  s.r = r;
  return s;
}

bool usable(const Point& p) {
  return p.ok && std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= maxPixel &&
         std::fabs(p.y) <= maxPixel;
}

// Projects one point of an op's space; none when the view refuses it.
std::optional<Pixel> project(const Scene& s, Space space, double x, double y, double z) {
  Point p;
  switch (space) {
    case Space::Screen:
      p = {x, y, true};
      break;
    case Space::World:
      if (s.Map) p = s.Map(x, y);
      break;
    case Space::Tac:
      if (s.Tac) p = s.Tac(x, y);
      break;
    case Space::Cam:
      if (s.Camera) p = s.Camera(x, y, z);
      break;
  }
  if (!usable(p)) return std::nullopt;
  return Pixel{p.x, p.y};
}

bool knownSpace(Space s) { return static_cast<unsigned>(s) <= static_cast<unsigned>(Space::Tac); }

Align alignOf(std::string_view name) {
  std::string a = base::LowerASCII(name);
  if (a == "center" || a == "centre") return Align::Center;
  if (a == "right") return Align::Right;
  return Align::Left;
}

// The part of the segment a-b inside the box [lo, hi] on both axes, as the fractions of the
// segment where it enters and leaves (Liang-Barsky); none when it misses the box.
std::optional<std::pair<double, double>> clip(Pixel a, Pixel b, double lo, double hiX, double hiY) {
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - lo, hiX - a.x, a.y - lo, hiY - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return std::nullopt;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return std::nullopt;
  }
  return std::pair{t0, t1};
}

Pixel along(Pixel a, Pixel b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Cuts a closed outline to the box [lo, hiX] x [lo, hiY]: the segments' parts outside the box
// are dropped, and the outline becomes open runs from where it enters the box to where it
// leaves. An outline with every corner inside stays as it is, closed. False when nothing of
// it is inside.
bool cutOutline(Shape& s, double lo, double hiX, double hiY) {
  const std::size_t n = s.pts.size();
  auto inside = [&](Pixel p) { return p.x >= lo && p.x <= hiX && p.y >= lo && p.y <= hiY; };
  std::size_t first = 0;
  while (first < n && inside(s.pts[first])) ++first;
  if (first == n) return true;
  // Starting at a corner outside the box, every run begins where a segment enters it.
  std::vector<Pixel> out;
  std::vector<std::size_t> runs;
  bool running = false;
  for (std::size_t k = 0; k < n; ++k) {
    const Pixel a = s.pts[(first + k) % n], b = s.pts[(first + k + 1) % n];
    auto t = clip(a, b, lo, hiX, hiY);
    if (!t) {
      running = false;
      continue;
    }
    if (!running || t->first > 0) {
      runs.push_back(out.size());
      out.push_back(along(a, b, t->first));
    }
    out.push_back(t->second < 1 ? along(a, b, t->second) : b);
    running = t->second >= 1;
  }
  s.pts = std::move(out);
  s.runs = std::move(runs);
  return !s.pts.empty();
}

class layouter {
 public:
  explicit layouter(const Scene& s) : s_(s) {}

  void op(const DrawOp& op, std::vector<Shape>& out) {
    if (!knownSpace(op.Space)) return;
    switch (op.Kind) {
      case Kind::Text: text(op, out); break;
      case Kind::Line: line(op, out); break;
      case Kind::Arrow: arrow(op, out); break;
      case Kind::Rect:
      case Kind::RectFilled: rect(op, out); break;
      case Kind::Circle:
      case Kind::CircleFilled: circle(op, out); break;
      case Kind::HUDLine: hud(op, out); break;
      case Kind::GroundCircle:
      case Kind::GroundCircleFilled: ground(op, out); break;
      case Kind::Poly:
      case Kind::PolyFilled: poly(op, out); break;
    }
  }

 private:
  std::optional<Pixel> at(const DrawOp& op, double x, double y, double z) {
    return project(s_, op.Space, x, y, z);
  }

  void text(const DrawOp& op, std::vector<Shape>& out) {
    std::optional<Pixel> p = at(op, op.X, op.Y, op.Z);
    if (!p) return;
    if (op.Space == Space::Cam) *p = {p->x + op.X2, p->y + op.Y2};
    Shape t = shape(Shape::Type::Text, false, op.Colour, 0, {*p});
    t.text = op.Text;
    t.size = op.Size > 0 ? op.Size : defaultTextSize;
    t.align = alignOf(op.Align);
    t.plate = op.Plate;
    out.push_back(std::move(t));
  }

  // The points of a line or an arrow, projected; none when either is refused.
  std::optional<std::pair<Pixel, Pixel>> ends(const DrawOp& op) {
    std::optional<Pixel> a = at(op, op.X, op.Y, op.Z);
    std::optional<Pixel> b = at(op, op.X2, op.Y2, op.Z2);
    if (!a || !b) return std::nullopt;
    return std::pair{*a, *b};
  }

  // A line from a to b, cut to what can show on the screen.
  void segment(Pixel a, Pixel b, const DrawOp& op, std::vector<Shape>& out) {
    const double margin = op.Thick + 2;
    auto t = clip(a, b, -margin, s_.Width + margin, s_.Height + margin);
    if (!t) return;
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const Pixel from = along(a, b, t->first), to = along(a, b, t->second);
    Shape l = shape(Shape::Type::Line, false, op.Colour, op.Thick, {from, to});
    if (op.Dash > 0) {
      l.dash = std::max({op.Dash, minDash, op.Thick * minDashOfWidth});
      l.dashOffset = std::fmod(len * t->first, 2 * l.dash);
    }
    out.push_back(std::move(l));
  }

  void line(const DrawOp& op, std::vector<Shape>& out) {
    if (auto e = ends(op)) segment(e->first, e->second, op, out);
  }

  void arrow(const DrawOp& op, std::vector<Shape>& out) {
    auto e = ends(op);
    if (!e) return;
    auto [a, b] = *e;
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const double head = op.R;
    if (len == 0 || head <= 0) {
      segment(a, b, op, out);
      return;
    }
    const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
    if (len > head) segment(a, {b.x - ux * head, b.y - uy * head}, op, out);
    const Pixel base{b.x - ux * head, b.y - uy * head};
    const double half = head / 2;
    out.push_back(shape(Shape::Type::Poly, true, op.Colour, 0,
                        {b, {base.x - uy * half, base.y + ux * half},
                         {base.x + uy * half, base.y - ux * half}}));
  }

  void rect(const DrawOp& op, std::vector<Shape>& out) {
    Pixel lo, hi;
    if (op.Space == Space::Cam) {
      std::optional<Pixel> p = at(op, op.X, op.Y, op.Z);
      if (!p) return;
      lo = {p->x + op.X2, p->y + op.Y2};
      hi = {lo.x + op.W, lo.y + op.H};
    } else {
      std::optional<Pixel> p = at(op, op.X, op.Y, 0);
      std::optional<Pixel> q = at(op, op.X + op.X2, op.Y + op.Y2, 0);
      if (!p || !q) return;
      lo = *p;
      hi = *q;
    }
    Pixel tl{std::min(lo.x, hi.x), std::min(lo.y, hi.y)};
    Pixel br{std::max(lo.x, hi.x), std::max(lo.y, hi.y)};
    const double most = std::min(br.x - tl.x, br.y - tl.y) / 2;
    const bool filled = op.Kind == Kind::RectFilled;
    out.push_back(shape(Shape::Type::Rect, filled, op.Colour, filled ? 0 : op.Thick, {tl, br},
                        std::clamp(op.Round, 0.0, most)));
  }

  void circle(const DrawOp& op, std::vector<Shape>& out) {
    std::optional<Pixel> c = at(op, op.X, op.Y, op.Z);
    if (!c) return;
    const bool filled = op.Kind == Kind::CircleFilled;
    out.push_back(shape(Shape::Type::Circle, filled, op.Colour, filled ? 0 : op.Thick, {*c}, op.R));
  }

  void ground(const DrawOp& op, std::vector<Shape>& out) {
    if (op.R <= 0) return;
    std::optional<Pixel> c = at(op, op.X, op.Y, op.Z);
    std::optional<Pixel> edge = at(op, op.X + op.R, op.Y, op.Z);
    if (!c || !edge) return;
    const double px = std::hypot(edge->x - c->x, edge->y - c->y);
    const int n = std::clamp(base::Saturate<int>(std::ceil(2 * std::numbers::pi * px / ringStep)),
                             minRing, maxRing);
    const bool filled = op.Kind == Kind::GroundCircleFilled;
    Shape ring = shape(Shape::Type::Poly, filled, op.Colour, filled ? 0 : op.Thick, {});
    ring.pts.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * i / n;
      std::optional<Pixel> p = at(op, op.X + op.R * std::cos(a), op.Y + op.R * std::sin(a), op.Z);
      if (!p) return;
      ring.pts.push_back(*p);
    }
    closed(std::move(ring), out);
  }

  void poly(const DrawOp& op, std::vector<Shape>& out) {
    const bool filled = op.Kind == Kind::PolyFilled;
    Shape p = shape(Shape::Type::Poly, filled, op.Colour, filled ? 0 : op.Thick, {});
    const std::size_t n = op.Pts.size() / 2;
    if (n < 2) return;
    p.pts.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      std::optional<Pixel> q = at(op, op.Pts[2 * i], op.Pts[2 * i + 1], op.Z);
      if (!q) return;
      p.pts.push_back(*q);
    }
    closed(std::move(p), out);
  }

  // A closed polygon. An outline that reaches far off the screen (further than the screen's
  // own width or height) is cut to what its stroke can paint on the screen. Nearer, it is
  // painted as it is: what lies off the screen costs little there, and any cut moves cairo's
  // antialiasing of the edges that show by a few levels.
  void closed(Shape p, std::vector<Shape>& out) {
    if (!p.filled && p.thick > 0) {
      const double margin = miterReach * p.thick + 2;
      const double w = s_.Width, h = s_.Height;
      const bool far = std::any_of(p.pts.begin(), p.pts.end(), [&](Pixel q) {
        return q.x < -w - margin || q.x > 2 * w + margin || q.y < -h - margin ||
               q.y > 2 * h + margin;
      });
      if (far && !cutOutline(p, -margin, w + margin, h + margin)) return;
    }
    out.push_back(std::move(p));
  }

  void hud(const DrawOp& op, std::vector<Shape>& out) {
    const std::string corner = base::LowerASCII(op.Corner);
    int c = 0;  // top-left
    if (corner == "top-right") c = 1;
    if (corner == "bottom-left") c = 2;
    if (corner == "bottom-right") c = 3;
    const bool right = c == 1 || c == 3, bottom = c >= 2;
    const double pad = op.Pad < 0 ? hudDefaultPad : op.Pad;
    // A line with line breaks in it takes as many places in the stack as it has lines.
    const double lines = 1 + static_cast<double>(std::count(op.Text.begin(), op.Text.end(), '\n'));
    const double k = stacked_[c];
    stacked_[c] += lines;
    Pixel p{right ? s_.Width - pad : pad,
            bottom ? s_.Height - pad - (k + lines) * hudLineHeight : pad + k * hudLineHeight};
    Shape t = shape(Shape::Type::Text, false, op.Colour, 0, {p});
    t.text = op.Text;
    t.size = hudTextSize;
    t.align = right ? Align::Right : Align::Left;
    out.push_back(std::move(t));
  }

  const Scene& s_;
  double stacked_[4] = {0, 0, 0, 0};  // lines placed so far in each corner
};

}  // namespace

std::vector<Shape> Marks(const Scene& scene) {
  std::vector<Shape> out;
  const double cx = scene.Width / 2.0, cy = scene.Height / 2.0;
  auto cross = [&](Pixel a, Pixel b) {
    out.push_back(shape(Shape::Type::Line, false, markColour, 1, {a, b}));
  };
  cross({cx - markCross, cy}, {cx + markCross, cy});
  cross({cx, cy - markCross}, {cx, cy + markCross});
  for (Space view : {Space::World, Space::Tac, Space::Cam}) {
    if (std::optional<Pixel> p = project(scene, view, scene.PlayerX, scene.PlayerY, 0)) {
      out.push_back(shape(Shape::Type::Circle, false, markColour, 1.5, {*p}, markRing));
    }
  }
  return out;
}

std::vector<Shape> Shapes(const Scene& scene) {
  std::vector<Shape> out;
  out.reserve(scene.Ops.size());
  layouter l(scene);
  for (const DrawOp& op : scene.Ops) l.op(op, out);
  return out;
}

std::vector<Shape> Layout(const Scene& scene) {
  std::vector<Shape> out = Marks(scene);
  std::vector<Shape> ops = Shapes(scene);
  out.insert(out.end(), std::make_move_iterator(ops.begin()), std::make_move_iterator(ops.end()));
  return out;
}

}  // namespace skylark::render
