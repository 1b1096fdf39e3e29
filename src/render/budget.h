// What painting a shape costs, and which of a picture's shapes the painter can afford.
//
// Painting one tick must cost bounded work whatever the ops, and the same ops must give the
// same picture on every machine, so the bound is on geometry, never on time. cairo's work for
// a shape grows with what is counted here, in one unit (about the work of compositing one
// pixel):
//   pixels      the pixels the shape may cover on the picture;
//   edge rows   for every edge of the polygon cairo rasterizes, the picture rows it crosses
//               (each row is sampled at several heights for antialiasing, for every edge
//               crossing it; this is what a star of long thin spikes is made of);
//   pieces      the segments, dashes and arc steps of the path, each stroked on its own
//               (cairo passes over those off the picture for much less);
//   glyphs      the glyphs of a text, whose metrics are looked up, and the pixels of each
//               glyph image rendered for the text's size.
// The figures are estimates from the shape's geometry alone: upper bounds of cairo's work
// within a small factor, not predictions of time. A shape whose extents miss the picture
// costs only shapeCost: cairo does nothing for it.
//
// A picture affords paintBudget units: about a second of cairo's work on a desktop machine,
// four times what 2000 ordinary ops (lines, circles, rectangles, small polygons and ground
// rings) cost together. When its shapes cost more, the costliest are left out until the rest
// fit, so a few ruinous shapes never crowd out the cheap ones (nearly every shape an ordinary
// plugin draws), whoever draws them and in whatever order. The orientation marks are not
// counted.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "render/layout.h"

namespace skylark::render {

inline constexpr double pixelCost = 1;
inline constexpr double edgeRowCost = 450;
inline constexpr double pieceCost = 2500;
inline constexpr double passedPieceCost = 50;  // a piece cairo passes over, off the picture
inline constexpr double shapeCost = 10000;    // every shape: the calls, the path, its setup
inline constexpr double glyphCost = 4000;     // a glyph's metrics at the text's size
// Rendering one glyph image at one size: a part for the image, one that grows with its side
// (the outline's rows) and one with its pixels.
inline constexpr double imageCost = 10000;
inline constexpr double imageSideCost = 6000;
inline constexpr double imagePixelCost = 80;
inline constexpr double paintBudget = 3e9;

// cairo keeps the glyph images it renders, so texts of one size share them, while the picture
// uses no more sizes and images than its caches hold; beyond these, every text is charged the
// images it shows.
inline constexpr std::size_t sharedSizes = 200;
inline constexpr std::size_t sharedImages = 8000;

// What rendering a glyph image whose box has the given pixels costs.
double ImageCost(double pixels);

// What painting the shape costs on a picture of width by height pixels. For text this is
// only shapeCost: its glyphs are known to the painter, which adds TextCost.
double Cost(const Shape& s, int width, int height);

// What a text's glyphs cost, but for their images: all of them looked up, the shown ones
// composited, the plate filled.
struct TextWork {
  std::size_t glyphs = 0;   // every glyph of every line
  std::size_t lines = 0;    // lines with a glyph shown
  double shownPixels = 0;   // the shown glyphs' boxes, on the picture
  double platePixels = 0;   // the plate's box, on the picture
};
double TextCost(const TextWork& w);

// One shape's bill: its cost but for glyph images, and for a text the glyph images it shows
// (glyph index and the pixels of its box) at its size.
struct Bill {
  double cost = 0;
  double size = 0;
  std::vector<std::pair<unsigned long, double>> images;
};

// Which shapes fit the budget. The shapes are taken in order of their cost, each charged for
// all its images (the cheapest first, the earlier of two that cost the same), as many as fit.
// A glyph image that texts of one size share is charged once, to the first of them in that
// order: that one is taken whenever any of them is.
std::vector<bool> Affordable(const std::vector<Bill>& bills, double budget = paintBudget);

}  // namespace skylark::render
