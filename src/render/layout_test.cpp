/*
 * Checks Layout's placement rules against views whose projections are easy to invert. Shapes is
 * fed one or more ops, and the tests compare the pixel points, radii, dash lengths and outline
 * runs it returns. They also cover ops that are left out: refused or unusable projections, unknown
 * kinds and spaces, and outlines with nothing near the screen. The expected pixels assume a
 * default Scene of 2560 by 1600. Marks and Layout are checked last, for the centre cross and the
 * player rings put before the ops.
 */
#include "render/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace skylark::render {
namespace {

using draw::DrawOp;
using draw::Kind;
using draw::Space;
using Type = Shape::Type;

// Views with distinct, easily inverted projections.
Scene scene() {
  Scene s;
  // Map divides by 10 and shifts by (1000, 500), so (100, 200) lands at (1010, 520). Tac divides
  // by 5. Camera adds 10 to x and subtracts the height from y.
  s.Map = [](double x, double y) { return Point{x / 10 + 1000, y / 10 + 500, true}; };
  s.Tac = [](double x, double y) { return Point{x / 5, y / 5, true}; };
  s.Camera = [](double x, double y, double z) { return Point{x + 10, y - z, true}; };
  return s;
}

// Every op gets the same colour, so each test can check that shapes take it over unchanged.
DrawOp op(Kind k, Space s) {
  DrawOp o;
  o.Kind = k;
  o.Space = s;
  o.Colour = 0x11223344;
  return o;
}

// Copies the base scene so that each call lays out only the given ops, and the HUD stacks start
// empty each time.
std::vector<Shape> shapesOf(const Scene& base, std::vector<DrawOp> ops) {
  Scene s = base;
  s.Ops = std::move(ops);
  return Shapes(s);
}

TEST(Layout, ProjectsEveryKindThroughItsSpace) {
  struct Case {
    const char* name;
    DrawOp op;
    Type type;
    bool filled;
    std::vector<Pixel> pts;
    double r = 0;
  };
  auto with = [](DrawOp o, auto set) {
    set(o);
    return o;
  };
  // Camera text: (1, 50, 20) projects to (11, 30), and the offset (3, -4) moves it to (14, 26).
  // Camera rect: (0, 100, 50) projects to (10, 50), the offset moves it to (-20, 10), and W and H
  // give (40, 18). Map rect: the corners (100, 100) and (400, 300) give (1010, 510) and (1040,
  // 530).
  const std::vector<Case> cases = {
      {"screen text", with(op(Kind::Text, Space::Screen), [](DrawOp& o) { o.X = 5, o.Y = 6; }),
       Type::Text, false, {{5, 6}}},
      {"map text", with(op(Kind::Text, Space::World), [](DrawOp& o) { o.X = 100, o.Y = 200; }),
       Type::Text, false, {{1010, 520}}},
      {"camera text moves by its offset",
       with(op(Kind::Text, Space::Cam), [](DrawOp& o) { o.X = 1, o.Y = 50, o.Z = 20, o.X2 = 3, o.Y2 = -4; }),
       Type::Text, false, {{14, 26}}},
      {"tac line", with(op(Kind::Line, Space::Tac), [](DrawOp& o) { o.X = 50, o.Y = 100, o.X2 = 500, o.Y2 = 1000, o.Thick = 1; }),
       Type::Line, false, {{10, 20}, {100, 200}}},
      {"camera line uses both heights",
       with(op(Kind::Line, Space::Cam), [](DrawOp& o) { o.X = 0, o.Y = 100, o.Z = 10, o.X2 = 20, o.Y2 = 100, o.Z2 = 30, o.Thick = 1; }),
       Type::Line, false, {{10, 90}, {30, 70}}},
      {"screen rect", with(op(Kind::Rect, Space::Screen), [](DrawOp& o) { o.X = 10, o.Y = 20, o.X2 = 30, o.Y2 = 40, o.Thick = 2; }),
       Type::Rect, false, {{10, 20}, {40, 60}}},
      {"map rect projects both corners",
       with(op(Kind::RectFilled, Space::World), [](DrawOp& o) { o.X = 100, o.Y = 100, o.X2 = 300, o.Y2 = 200; }),
       Type::Rect, true, {{1010, 510}, {1040, 530}}},
      {"a negative size is measured the other way",
       with(op(Kind::RectFilled, Space::Screen), [](DrawOp& o) { o.X = 50, o.Y = 50, o.X2 = -20, o.Y2 = -10; }),
       Type::Rect, true, {{30, 40}, {50, 50}}},
      {"camera rect: offset from the point, size in pixels",
       with(op(Kind::Rect, Space::Cam), [](DrawOp& o) { o.X = 0, o.Y = 100, o.Z = 50, o.X2 = -30, o.Y2 = -40, o.W = 60, o.H = 8, o.Thick = 1; }),
       Type::Rect, false, {{-20, 10}, {40, 18}}},
      {"tac circle: radius in pixels",
       with(op(Kind::Circle, Space::Tac), [](DrawOp& o) { o.X = 500, o.Y = 500, o.R = 7, o.Thick = 1; }),
       Type::Circle, false, {{100, 100}}, 7},
      {"camera filled circle",
       with(op(Kind::CircleFilled, Space::Cam), [](DrawOp& o) { o.X = 5, o.Y = 5, o.Z = 5, o.R = 3; }),
       Type::Circle, true, {{15, 0}}, 3},
      {"map poly", with(op(Kind::Poly, Space::World), [](DrawOp& o) { o.Pts = {0, 0, 100, 0, 100, 100}; o.Thick = 1; }),
       Type::Poly, false, {{1000, 500}, {1010, 500}, {1010, 510}}},
      {"camera poly at one height",
       with(op(Kind::PolyFilled, Space::Cam), [](DrawOp& o) { o.Pts = {0, 0, 10, 0}; o.Z = 5; }),
       Type::Poly, true, {{10, -5}, {20, -5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Shape> got = shapesOf(scene(), {c.op});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, c.type);
    EXPECT_EQ(got[0].filled, c.filled);
    EXPECT_EQ(got[0].pts, c.pts);
    EXPECT_EQ(got[0].r, c.r);
    EXPECT_EQ(got[0].colour, 0x11223344u);
  }
}

TEST(Layout, TextKeepsSizeAlignAndPlate) {
  DrawOp t = op(Kind::Text, Space::Screen);
  t.Text = "hi";
  DrawOp sized = t;
  sized.Size = 30;
  // Mixed case still matches, because the alignment name is lowercased before it is compared.
  sized.Align = "Centre";
  sized.Plate = 0x000000FF;
  DrawOp negative = t;
  negative.Size = -5;
  negative.Align = "right";
  DrawOp unknown = t;
  unknown.Align = "middle";
  std::vector<Shape> got = shapesOf(scene(), {t, sized, negative, unknown});
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].size, defaultTextSize);
  EXPECT_EQ(got[0].align, Align::Left);
  EXPECT_EQ(got[0].plate, 0u);
  EXPECT_EQ(got[1].size, 30);
  EXPECT_EQ(got[1].align, Align::Center);
  EXPECT_EQ(got[1].plate, 0x000000FFu);
  EXPECT_EQ(got[2].size, defaultTextSize);
  EXPECT_EQ(got[2].align, Align::Right);
  EXPECT_EQ(got[3].align, Align::Left);
}

TEST(Layout, RefusedProjectionsLeaveTheirOpsOut) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Point answer;
  };
  // Each answer is refused by usable: the flag is false, a coordinate is NaN or infinite, or it
  // lies beyond maxPixel.
  const std::vector<Case> cases = {
      {"refused", {0, 0, false}},
      {"not finite", {std::nan(""), 0, true}},
      {"infinite", {0, inf, true}},
      {"too far", {maxPixel * 2, 0, true}},
  };
  std::vector<DrawOp> ops;
  for (Space s : {Space::Screen, Space::World, Space::Tac, Space::Cam}) {
    for (Kind k : {Kind::Text, Kind::Line, Kind::Rect, Kind::RectFilled, Kind::Circle,
                   Kind::CircleFilled, Kind::GroundCircle, Kind::GroundCircleFilled, Kind::Arrow,
                   Kind::Poly, Kind::PolyFilled}) {
      DrawOp o = op(k, s);
      o.Text = "t";
      o.R = 5;
      o.Thick = 1;
      o.X2 = o.Y2 = 10;
      o.W = o.H = 4;
      o.Pts = {0, 0, 10, 10};
      ops.push_back(o);
    }
  }
  // The first 11 ops are the Screen ones. They never call a view, so they are the only shapes left
  // whichever answer the views give.
  const std::size_t screenShapes = shapesOf(scene(), {ops.begin(), ops.begin() + 11}).size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.Map = [&](double, double) { return c.answer; };
    s.Tac = [&](double, double) { return c.answer; };
    s.Camera = [&](double, double, double) { return c.answer; };
    EXPECT_EQ(shapesOf(s, ops).size(), screenShapes);
  }
  // Absent views refuse too.
  EXPECT_EQ(shapesOf(Scene{}, ops).size(), screenShapes);
  // And a view that refuses only some points leaves out every op that needs one of them.
  Scene half = scene();
  // The map accepts only x below 8. The line's end (10, 0) is refused, and so is the ring's first
  // point (10, 0), so neither op yields anything.
  half.Map = [](double x, double y) { return Point{x, y, x < 8}; };
  DrawOp line = op(Kind::Line, Space::World);
  line.X2 = 10;
  line.Thick = 1;
  DrawOp ring = op(Kind::GroundCircle, Space::World);
  ring.R = 10;
  ring.Thick = 1;
  EXPECT_TRUE(shapesOf(half, {line, ring}).empty());
}

TEST(Layout, UnknownKindsAndSpacesAreLeftOut) {
  // A kind and a space that the test takes to lie outside the known values. The op is dropped
  // rather than drawn.
  DrawOp k = op(static_cast<Kind>(12), Space::Screen);
  DrawOp s = op(Kind::Circle, static_cast<Space>(7));
  s.R = 5;
  EXPECT_TRUE(shapesOf(scene(), {k, s}).empty());
}

TEST(Layout, HUDCornersStackInwardInPrintOrder) {
  auto line = [](const char* corner, double pad, const char* text = "x") {
    DrawOp o = op(Kind::HUDLine, Space::Screen);
    o.Corner = corner;
    o.Pad = pad;
    o.Text = text;
    return o;
  };
  const double lh = hudLineHeight, d = hudDefaultPad;
  // Corner names are lowercased, so TOP-RIGHT counts as top-right. A negative Pad means
  // hudDefaultPad, and 0 means no padding at all.
  std::vector<Shape> got = shapesOf(
      scene(), {line("top-left", -1), line("bottom-right", -1), line("top-left", -1),
                line("TOP-RIGHT", 0), line("bottom-left", 20, "two\nlines"),
                line("bottom-left", 20), line("bottom-right", 5), line("somewhere", -1)});
  ASSERT_EQ(got.size(), 8u);
  struct Want {
    Pixel at;
    Align align;
  };
  // Bottom corners place a line so that it ends above the lines already stacked. The first
  // bottom-right line lands at 1600 - 10 - (0 + 1) * lh. The two-line text uses k = 0 and lines =
  // 2, so the next line has k = 2 and lands at 1600 - 20 - 3 * lh.
  const std::vector<Want> want = {
      {{d, d}, Align::Left},                      // top-left, first
      {{2560 - d, 1600 - d - lh}, Align::Right},  // bottom-right, first
      {{d, d + lh}, Align::Left},                 // top-left, second: below the first
      {{2560, 0}, Align::Right},                  // top-right with no padding
      {{20, 1600 - 20 - 2 * lh}, Align::Left},    // two lines take two places
      {{20, 1600 - 20 - 3 * lh}, Align::Left},    // above them
      {{2555, 1600 - 5 - 2 * lh}, Align::Right},  // bottom-right, second: above the first
      {{d, d + 2 * lh}, Align::Left},             // an unknown corner is top-left
  };
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].type, Type::Text);
    EXPECT_EQ(got[i].pts[0], want[i].at);
    EXPECT_EQ(got[i].align, want[i].align);
    EXPECT_EQ(got[i].size, hudTextSize);
  }
}

TEST(Layout, LinesFarOffTheScreenAreCutKeepingTheDashPhase) {
  DrawOp l = op(Kind::Line, Space::Screen);
  l.X = -10000;
  l.Y = 100;
  l.X2 = 10000;
  l.Y2 = 100;
  l.Thick = 2;
  l.Dash = 3;
  DrawOp off = l;
  // At y = -500 the line lies wholly outside the margin of Thick + 2 = 4 pixels, so clip misses
  // and the op yields nothing.
  off.Y = off.Y2 = -500;
  DrawOp tiny = l;
  // A dash of 0.001 on a 2-pixel line becomes max(0.001, 1, 0.5) = minDash.
  tiny.Dash = 0.001;
  std::vector<Shape> got = shapesOf(scene(), {l, off, tiny});
  ASSERT_EQ(got.size(), 2u);
  // The line enters the box at x = -4, a fraction 9996 / 20000 of its 20000-pixel length, so 9996
  // pixels of the pattern come before the cut start.
  const double margin = l.Thick + 2;
  ASSERT_EQ(got[0].pts.size(), 2u);
  EXPECT_NEAR(got[0].pts[0].x, -margin, 1e-9);
  EXPECT_NEAR(got[0].pts[1].x, 2560 + margin, 1e-9);
  EXPECT_EQ(got[0].pts[0].y, 100);
  EXPECT_EQ(got[0].dash, 3);
  // The cut start lies 10000 - margin pixels into the pattern of period 6.
  EXPECT_NEAR(got[0].dashOffset, std::fmod(10000 - margin, 6), 1e-9);
  EXPECT_EQ(got[1].dash, minDash);
}

TEST(Layout, DashesAreAtLeastAQuarterOfTheLineWidth) {
  struct Case {
    double thick, dash, want;
  };
  // Each dash length is max(Dash, minDash, Thick * 0.25). For Thick 100 and Dash 1 that is max(1,
  // 1, 25) = 25.
  const std::vector<Case> cases = {
      {2, 6, 6},         // an ordinary dashed line keeps its pattern
      {4, 1, 1},         // a quarter of the width exactly
      {100, 1, 25},      // far finer than the width: a quarter of it
      {100, 0.001, 25},  //
      {100, 40, 40},     // coarser than the floor
      {1, 0.001, 1},     // and never below minDash
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thick);
    SCOPED_TRACE(c.dash);
    DrawOp l = op(Kind::Line, Space::Screen);
    l.X = -5000;  // cut at the screen's edge, so the phase is measured in the floored pattern
    l.Y = 100;
    l.X2 = 500;
    l.Y2 = 100;
    l.Thick = c.thick;
    l.Dash = c.dash;
    std::vector<Shape> got = shapesOf(scene(), {l});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].dash, c.want);
    // The cut start lies 5000 - (Thick + 2) pixels along the line, taken modulo one dash plus one
    // gap of the chosen length.
    EXPECT_NEAR(got[0].dashOffset, std::fmod(5000 - (c.thick + 2), 2 * c.want), 1e-9);
  }
}

// A star of four spikes around (1280, 800): corners 0, 2, 4, 6 reach `far` pixels out, the
// odd ones lie 50 pixels from the centre.
std::vector<double> star(double far) {
  std::vector<double> pts;
  for (int i = 0; i < 8; ++i) {
    // Even corners lie at 0, 90, 180 and 270 degrees, so each spike points straight along an axis.
    const double a = std::numbers::pi * i / 4, r = i % 2 == 0 ? far : 50;
    pts.push_back(1280 + r * std::cos(a));
    pts.push_back(800 + r * std::sin(a));
  }
  return pts;
}

TEST(Layout, OutlinesReachingFarOffAreCutToTheScreen) {
  DrawOp o = op(Kind::Poly, Space::Screen);
  o.Pts = star(100000);
  o.Thick = 4;
  // The margin is 5 * 4 + 2 = 22. A 100000-pixel spike lies beyond 2 * 2560 + 22, so the outline
  // counts as far and is cut.
  const double margin = miterReach * o.Thick + 2;
  std::vector<Shape> got = shapesOf(scene(), {o});
  ASSERT_EQ(got.size(), 1u);
  const Shape& s = got[0];
  // One open run through each near corner, from where it enters the margin to where it leaves.
  ASSERT_EQ(s.runs, (std::vector<std::size_t>{0, 3, 6, 9}));
  // cutOutline starts at corner 0, which is outside. Each near corner then gives three points: the
  // entry on the segment from the spike before it, the corner itself kept whole, and the exit
  // towards the next spike. Four corners make 12 points.
  ASSERT_EQ(s.pts.size(), 12u);
  for (std::size_t r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    const Pixel corner{o.Pts[4 * r + 2], o.Pts[4 * r + 3]};
    EXPECT_EQ(s.pts[3 * r + 1], corner);
    for (std::size_t k : {3 * r, 3 * r + 2}) {
      const Pixel p = s.pts[k];
      const bool onEdge = std::fabs(p.x + margin) < 1e-6 || std::fabs(p.x - 2560 - margin) < 1e-6 ||
                          std::fabs(p.y + margin) < 1e-6 || std::fabs(p.y - 1600 - margin) < 1e-6;
      EXPECT_TRUE(onEdge) << p.x << "," << p.y;
      // Still on the segment from the corner towards its far neighbour.
      const std::size_t f = (4 * r + (k == 3 * r ? 0 : 4)) % 16;
      const Pixel far{o.Pts[f], o.Pts[f + 1]};
      const double dx = far.x - corner.x, dy = far.y - corner.y;
      const double cross = dx * (p.y - corner.y) - dy * (p.x - corner.x);
      // The cross product divided by the segment's length is the point's distance from that line,
      // so 0 means the point lies on it.
      EXPECT_NEAR(cross / std::hypot(dx, dy), 0, 1e-6);
    }
  }

  // Left as they are: the filled star, an outline that stays within a screen's size of the
  // screen, and one without thickness.
  DrawOp filled = o;
  filled.Kind = Kind::PolyFilled;
  DrawOp near = o;
  // Spikes of 2000 pixels reach at most x = 3280 and y = 2800, inside 2 * 2560 + 22 and 2 * 1600 +
  // 22, so the outline is not far and keeps its 8 corners.
  near.Pts = star(2000);
  DrawOp bare = o;
  bare.Thick = 0;
  for (const DrawOp& d : {filled, near, bare}) {
    std::vector<Shape> kept = shapesOf(scene(), {d});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].runs.empty());
    EXPECT_EQ(kept[0].pts.size(), 8u);
    EXPECT_EQ(kept[0].pts[0], (Pixel{d.Pts[0], d.Pts[1]}));
  }

  // Left out: outlines of which nothing comes near the screen, far beside it or all around it.
  DrawOp beside = o;
  // Both outlines are far, and every segment of each misses the margin box, so cutOutline leaves
  // no points and closed drops the op.
  beside.Pts = {20000, 0, 90000, 0, 90000, 5000};
  DrawOp around = o;
  around.Pts = {-90000, -90000, 90000, -90000, 0, 90000};
  EXPECT_TRUE(shapesOf(scene(), {beside, around}).empty());
}

TEST(Layout, ArrowHeadsEndAtTheEndPoint) {
  DrawOp a = op(Kind::Arrow, Space::Screen);
  a.X = 100;
  a.Y = 100;
  a.X2 = 200;
  a.Y2 = 100;
  a.Thick = 2;
  a.R = 20;
  DrawOp shortOne = a;
  shortOne.X2 = 110;
  // The arrow is 100 long with a head of 20, so the shaft ends at x = 180 and the head's base
  // corners are 10 either side at (180, 110) and (180, 90). The short arrow is only 10 long, less
  // than its head, so it gets no shaft.
  std::vector<Shape> got = shapesOf(scene(), {a, shortOne});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].type, Type::Line);
  EXPECT_EQ(got[0].pts, (std::vector<Pixel>{{100, 100}, {180, 100}}));
  EXPECT_EQ(got[1].type, Type::Poly);
  EXPECT_TRUE(got[1].filled);
  EXPECT_EQ(got[1].pts, (std::vector<Pixel>{{200, 100}, {180, 110}, {180, 90}}));
  // An arrow shorter than its head is a head alone.
  EXPECT_EQ(got[2].type, Type::Poly);
  EXPECT_EQ(got[2].pts[0], (Pixel{110, 100}));
}

TEST(Layout, RoundingIsAtMostHalfTheShorterSide) {
  DrawOp r = op(Kind::RectFilled, Space::Screen);
  r.X2 = 40;
  r.Y2 = 10;
  r.Round = 100;
  DrawOp neg = r;
  neg.Round = -3;
  std::vector<Shape> got = shapesOf(scene(), {r, neg});
  // The sides are 40 by 10, so the rounding is capped at 5. A negative Round is clamped up to 0.
  EXPECT_EQ(got[0].r, 5);
  EXPECT_EQ(got[1].r, 0);
}

TEST(Layout, GroundCirclesAreRingsOfProjectedPoints) {
  DrawOp map = op(Kind::GroundCircle, Space::World);
  map.X = 1000;
  map.Y = 1000;
  // The centre projects to (1100, 600) and the edge point (1500, 1000) to (1150, 600), 50 pixels
  // away. That gives ceil(2 * pi * 50 / 4) = 79 ring points.
  map.R = 500;  // 50 pixels on this map
  map.Thick = 2;
  DrawOp cam = op(Kind::GroundCircleFilled, Space::Cam);
  cam.X = 0;
  cam.Y = 0;
  cam.Z = 40;
  cam.R = 30;
  DrawOp huge = map;
  huge.Kind = Kind::GroundCircleFilled;  // filled: an outline this large is cut to the screen
  huge.R = 20000;
  DrawOp none = map;
  none.R = 0;
  std::vector<Shape> got = shapesOf(scene(), {map, cam, huge, none});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].type, Type::Poly);
  EXPECT_FALSE(got[0].filled);
  EXPECT_EQ(got[0].thick, 2);
  for (const Pixel& p : got[0].pts) EXPECT_NEAR(std::hypot(p.x - 1100, p.y - 600), 50, 1e-9);
  EXPECT_GE(got[0].pts.size(), 16u);
  EXPECT_TRUE(got[1].filled);
  for (const Pixel& p : got[1].pts) EXPECT_NEAR(std::hypot(p.x - 10, p.y + 40), 30, 1e-9);
  // R = 20000 projects to 2000 pixels, which would need ceil(2 * pi * 2000 / 4) = 3142 points,
  // clamped to maxRing. Being filled, it is not cut.
  EXPECT_EQ(got[2].pts.size(), 720u);
}

TEST(Layout, MarksTheCentreAndThePlayerInEachView) {
  Scene s = scene();
  s.PlayerX = 100;
  s.PlayerY = 200;
  std::vector<Shape> marks = Marks(s);
  ASSERT_EQ(marks.size(), 5u);
  // The cross arms reach markCross = 12 pixels either side of the centre (1280, 800). The player
  // (100, 200) projects to (1010, 520) on the map, (20, 40) on tac and (110, 200) on the camera at
  // height 0.
  EXPECT_EQ(marks[0].pts, (std::vector<Pixel>{{1268, 800}, {1292, 800}}));
  EXPECT_EQ(marks[1].pts, (std::vector<Pixel>{{1280, 788}, {1280, 812}}));
  EXPECT_EQ(marks[2].pts[0], (Pixel{1010, 520}));
  EXPECT_EQ(marks[3].pts[0], (Pixel{20, 40}));
  EXPECT_EQ(marks[4].pts[0], (Pixel{110, 200}));
  for (const Shape& m : marks) EXPECT_EQ(m.colour, markColour);
  // Views that refuse the player mark nothing.
  EXPECT_EQ(Marks(Scene{}).size(), 2u);
  s.Ops = {op(Kind::Circle, Space::Screen)};
  s.Ops[0].R = 1;
  // Layout gives the 5 marks first, then the one circle op's shape.
  EXPECT_EQ(Layout(s).size(), 6u);
}

}  // namespace
}  // namespace skylark::render
