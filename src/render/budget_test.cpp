#include "render/budget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace skylark::render {
namespace {

using draw::DrawOp;
using draw::Kind;
using draw::Space;

Bill bill(double cost) {
  Bill b;
  b.cost = cost;
  return b;
}

std::vector<bool> affordable(const std::vector<double>& costs, double budget) {
  std::vector<Bill> bills;
  for (double c : costs) bills.push_back(bill(c));
  return Affordable(bills, budget);
}

TEST(Budget, TakesTheCheapestShapesFirstAsManyAsFit) {
  struct Case {
    const char* name;
    std::vector<double> costs;
    double budget;
    std::vector<bool> want;
  };
  const double nan = std::nan("");
  const std::vector<Case> cases = {
      {"all fit", {5, 1, 3}, 9, {true, true, true}},
      {"the costliest left out", {5, 1, 3, 1, 10}, 6, {false, true, true, true, false}},
      {"a fit to the unit", {2, 4}, 6, {true, true}},
      {"of equal costs the earlier first", {2, 2, 2}, 5, {true, true, false}},
      {"one too costly alone", {7}, 6, {false}},
      {"not a number never fits, nor blocks the rest", {nan, 1}, 10, {false, true}},
      {"an infinite cost never fits", {std::numeric_limits<double>::infinity(), 1}, 1e300,
       {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(affordable(c.costs, c.budget), c.want);
  }
}

TEST(Budget, TextsOfOneSizeShareTheirGlyphImages) {
  auto text = [](double size, std::vector<unsigned long> glyphs) {
    Bill b = bill(1000);
    b.size = size;
    for (unsigned long g : glyphs) b.images.emplace_back(g, 100);
    return b;
  };
  const double image = ImageCost(100);
  // Two texts of one size showing glyph 7: its image is charged once.
  EXPECT_EQ(Affordable({text(16, {7}), text(16, {7})}, 2000 + image),
            (std::vector<bool>{true, true}));
  // At two sizes there are two images to render.
  EXPECT_EQ(Affordable({text(16, {7}), text(17, {7})}, 2000 + image),
            (std::vector<bool>{true, false}));
  // The charge goes to the cheapest text that shows the image, so a text taken after it never
  // renders an image no one paid for: here the first text (dearer with its second glyph) is
  // left out, and the second pays for glyph 7 itself.
  EXPECT_EQ(Affordable({text(16, {7, 8}), text(16, {7})}, 1000 + image),
            (std::vector<bool>{false, true}));

  // Beyond the sizes cairo's caches hold, every text pays for its own images.
  std::vector<Bill> many;
  for (std::size_t i = 0; i <= sharedSizes; ++i) many.push_back(text(10 + i, {7}));
  many.push_back(text(10, {7}));
  const double all = static_cast<double>(many.size()) * (1000 + image);
  const std::vector<bool> kept = Affordable(many, all - 1);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), true), static_cast<long>(many.size()) - 1);
}

std::vector<Shape> shapesOf(std::vector<DrawOp> ops) {
  Scene s;
  s.Map = [](double x, double y) { return Point{x / 10 + 1280, y / 10 + 720, true}; };
  s.Ops = std::move(ops);
  return Shapes(s);
}

DrawOp op(Kind k, Space space = Space::Screen) {
  DrawOp o;
  o.Kind = k;
  o.Space = space;
  o.Colour = 0xFFFFFFFF;
  o.Thick = 2;
  return o;
}

double total(const std::vector<Shape>& shapes) {
  double sum = 0;
  for (const Shape& s : shapes) sum += Cost(s, 2560, 1600);
  return sum;
}

// What a plugin draws on a busy tick, 2000 ops of it, costs a small part of the budget: the
// budget never leaves out anything of an ordinary picture.
TEST(Budget, ABusyOrdinaryTickIsFarWithinTheBudget) {
  std::vector<DrawOp> ops;
  for (int i = 0; i < 400; ++i) {
    const double x = (i * 97) % 2400, y = (i * 61) % 1500;
    DrawOp l = op(Kind::Line);
    l.X = x, l.Y = y, l.X2 = x + 150, l.Y2 = y + 90, l.Dash = i % 2 ? 6 : 0;
    DrawOp c = op(i % 2 ? Kind::Circle : Kind::CircleFilled);
    c.X = x, c.Y = y, c.R = 40;
    DrawOp r = op(i % 2 ? Kind::Rect : Kind::RectFilled);
    r.X = x, r.Y = y, r.X2 = 120, r.Y2 = 40, r.Round = 6;
    DrawOp p = op(i % 2 ? Kind::Poly : Kind::PolyFilled);
    p.Pts = {x, y, x + 60, y + 10, x + 80, y + 70, x + 10, y + 50};
    DrawOp g = op(Kind::GroundCircle, Space::World);
    g.X = (x - 1280) * 10, g.Y = (y - 720) * 10, g.R = 600;
    ops.insert(ops.end(), {l, c, r, p, g});
  }
  std::vector<Shape> shapes = shapesOf(ops);
  ASSERT_EQ(shapes.size(), 2000u);
  EXPECT_LT(total(shapes), paintBudget / 3);
}

// A 512-corner star whose spikes cross the screen: cairo's work is the rows every spike's
// edges cross, so a few hundred of them cannot all fit.
TEST(Budget, StarsOfLongSpikesCostTheRowsTheyCross) {
  DrawOp star = op(Kind::Poly);
  star.Thick = 1;
  for (int i = 0; i < 512; ++i) {
    const double a = 2 * std::numbers::pi * i / 512, r = i % 2 == 0 ? 100000 : 50;
    star.Pts.push_back(std::clamp(1280 + r * std::cos(a), -100000.0, 100000.0));
    star.Pts.push_back(std::clamp(800 + r * std::sin(a), -100000.0, 100000.0));
  }
  DrawOp square = op(Kind::RectFilled);
  square.X = 100, square.Y = 100, square.X2 = 50, square.Y2 = 50;
  std::vector<DrawOp> ops(300, star);
  ops.push_back(square);
  std::vector<Bill> bills;
  for (const Shape& s : shapesOf(ops)) bills.push_back(bill(Cost(s, 2560, 1600)));
  ASSERT_EQ(bills.size(), 301u);
  const std::vector<bool> kept = Affordable(bills);
  const long stars = std::count(kept.begin(), kept.end() - 1, true);
  EXPECT_GT(stars, 0);
  EXPECT_LT(stars, 100);
  EXPECT_TRUE(kept.back());
  // The same star within the screen costs what the far-reaching one does: the cut outline is
  // charged for what shows.
  DrawOp small = star;
  for (double& v : small.Pts) v = std::clamp(v, -400.0, 3000.0);
  const double near = total(shapesOf({small})), far = total(shapesOf({star}));
  EXPECT_LT(far, near * 1.5);
  EXPECT_GT(far, near / 1.5);
}

// cairo does nothing for what lies beside the picture, and passes quickly over a ring or a
// frame all around it.
TEST(Budget, WhatCannotShowCostsLittle) {
  DrawOp around = op(Kind::Circle);
  around.X = 1280, around.Y = 800, around.R = 20000, around.Thick = 100;
  DrawOp beside = op(Kind::CircleFilled);
  beside.X = -50000, beside.Y = 800, beside.R = 20000;
  DrawOp frame = op(Kind::Rect);
  frame.X = -50000, frame.Y = -50000, frame.X2 = 100000, frame.Y2 = 100000, frame.Thick = 100;
  DrawOp bare = op(Kind::Rect);
  bare.X2 = bare.Y2 = 500, bare.Thick = 0;
  DrawOp line = op(Kind::Line);
  // Below the picture, within the margin the line is cut to.
  line.X = -100000, line.Y = 1603, line.X2 = 100000, line.Y2 = 1603, line.Dash = 1;
  for (const DrawOp& o : {around, beside, frame, bare, line}) {
    SCOPED_TRACE(static_cast<int>(o.Kind));
    std::vector<Shape> s = shapesOf({o});
    ASSERT_EQ(s.size(), 1u);
    EXPECT_LT(Cost(s[0], 2560, 1600), 20 * shapeCost);
  }
  // While the same ring crossing the picture costs its rows.
  DrawOp crossing = around;
  crossing.Y = 20500;
  EXPECT_GT(total(shapesOf({crossing})), 1000 * shapeCost);
}

TEST(Budget, FinerDashesCostMore) {
  DrawOp l = op(Kind::Line);
  l.X = 0, l.Y = 0, l.X2 = 2560, l.Y2 = 1600, l.Thick = 2;
  auto cost = [&](double dash) {
    DrawOp d = l;
    d.Dash = dash;
    return total(shapesOf({d}));
  };
  EXPECT_GT(cost(1), 5 * cost(10));
  EXPECT_GT(cost(10), cost(0));
}

}  // namespace
}  // namespace skylark::render
