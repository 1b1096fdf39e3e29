#include "render/budget.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <set>

namespace skylark::render {

namespace {

// The picture rows from y0 to y1 (in either order) crosses, counting a partial row as one.
double rowsIn(double y0, double y1, double height) {
  if (y1 < y0) std::swap(y0, y1);
  if (y1 < 0 || y0 > height) return 0;
  return std::min(y1, height) - std::max(y0, 0.0) + 1;
}

// The pixels of the box [x0, x1] x [y0, y1] that lie on the picture.
double onPicture(double x0, double y0, double x1, double y1, double width, double height) {
  const double w = std::min(x1, width) - std::max(x0, 0.0);
  const double h = std::min(y1, height) - std::max(y0, 0.0);
  return w > 0 && h > 0 ? w * h : 0;
}

// The line segments cairo makes of a full circle of radius r: its flattening keeps every
// segment within a tenth of a pixel of the arc.
double arcPieces(double r) { return 8 + 2 * std::numbers::pi * std::sqrt(5 * std::max(r, 0.0)); }

struct work {
  double pixels = 0, rows = 0, pieces = 0;
  double passed = 0;  // pieces cairo passes over, as they lie off the picture
  double total() const {
    return shapeCost + pixels * pixelCost + rows * edgeRowCost + pieces * pieceCost +
           passed * passedPieceCost;
  }
};

// Whether anything within the box [x0, x1] x [y0, y1] is on the picture: cairo paints
// nothing, and does no work, for a shape whose extents miss it.
bool meets(double x0, double y0, double x1, double y1, double width, double height) {
  return x1 >= 0 && y1 >= 0 && x0 <= width && y0 <= height;
}

// The rows the short edges of a stroke's cap or join cross.
double capRows(double w, double height) { return 2 * std::min(w, height) + 2; }

// A segment stroked w wide: its two long edges, and the short ones of its cap or join.
void strokeSegment(Pixel a, Pixel b, double w, double height, work& k) {
  k.rows += 2 * rowsIn(std::min(a.y, b.y) - w / 2, std::max(a.y, b.y) + w / 2, height) +
            capRows(w, height);
  k.pieces += 1;
  k.pixels += std::hypot(b.x - a.x, b.y - a.y) * w;
}

work line(const Shape& s, double width, double height) {
  work k;
  const Pixel a = s.pts[0], b = s.pts[1];
  const double w = s.thick;
  if (w <= 0) return k;
  if (!meets(std::min(a.x, b.x) - w, std::min(a.y, b.y) - w, std::max(a.x, b.x) + w,
             std::max(a.y, b.y) + w, width, height)) {
    return k;
  }
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  const double span = rowsIn(std::min(a.y, b.y) - w / 2, std::max(a.y, b.y) + w / 2, height);
  if (s.dash <= 0) {
    strokeSegment(a, b, w, height, k);
  } else {
    // Every dash is a piece of its own; the dashes' long edges cross half the rows.
    k.pieces = std::ceil(len / (2 * s.dash)) + 1;
    k.rows = span + k.pieces * capRows(w, height);
    k.pixels = len * w / 2;
  }
  k.pixels = std::min(k.pixels, width * height);
  return k;
}

work poly(const Shape& s, double width, double height) {
  work k;
  const std::size_t n = s.pts.size();
  if (n < 2 || (!s.filled && s.thick <= 0)) return k;
  double x0 = s.pts[0].x, x1 = x0, y0 = s.pts[0].y, y1 = y0;
  for (const Pixel& p : s.pts) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  const double reach = s.filled ? 0 : miterReach * s.thick;
  if (!meets(x0 - reach, y0 - reach, x1 + reach, y1 + reach, width, height)) return k;
  if (s.filled) {
    for (std::size_t i = 0; i < n; ++i) {
      k.rows += rowsIn(s.pts[i].y, s.pts[(i + 1) % n].y, height);
    }
    k.pieces = static_cast<double>(n);
    k.pixels = onPicture(x0, y0, x1, y1, width, height);
    return k;
  }
  const double w = s.thick;
  if (s.runs.empty()) {
    for (std::size_t i = 0; i < n; ++i) strokeSegment(s.pts[i], s.pts[(i + 1) % n], w, height, k);
  } else {
    for (std::size_t r = 0; r < s.runs.size(); ++r) {
      const std::size_t end = r + 1 < s.runs.size() ? s.runs[r + 1] : n;
      for (std::size_t i = s.runs[r]; i + 1 < end; ++i) {
        strokeSegment(s.pts[i], s.pts[i + 1], w, height, k);
      }
    }
  }
  k.pixels = std::min(k.pixels,
                      onPicture(x0 - reach, y0 - reach, x1 + reach, y1 + reach, width, height));
  return k;
}

work circle(const Shape& s, double width, double height) {
  work k;
  const double r = s.r;
  if (r <= 0 || (!s.filled && s.thick <= 0)) return k;
  const Pixel c = s.pts[0];
  const double outer = r + (s.filled ? 0 : s.thick / 2), inner = r - s.thick / 2;
  if (!meets(c.x - outer, c.y - outer, c.x + outer, c.y + outer, width, height)) return k;
  const double pieces = arcPieces(r);
  if (s.filled) {
    k.pieces = pieces;
    k.rows = 2 * rowsIn(c.y - r, c.y + r, height) + k.pieces;
    k.pixels = onPicture(c.x - r, c.y - r, c.x + r, c.y + r, width, height);
    return k;
  }
  // A ring that passes by the picture, or around it, paints nothing there.
  const double nearX = std::max({0.0 - c.x, c.x - width, 0.0});
  const double nearY = std::max({0.0 - c.y, c.y - height, 0.0});
  const double farX = std::max(std::fabs(c.x), std::fabs(c.x - width));
  const double farY = std::max(std::fabs(c.y), std::fabs(c.y - height));
  if (std::hypot(nearX, nearY) > outer + 2 || std::hypot(farX, farY) < inner - 2) {
    k.passed = pieces;
    return k;
  }
  k.pieces = pieces;
  k.rows = 4 * rowsIn(c.y - outer, c.y + outer, height) + 2 * k.pieces;
  k.pixels = std::min(2 * std::numbers::pi * r * s.thick,
                      onPicture(c.x - outer, c.y - outer, c.x + outer, c.y + outer, width, height));
  return k;
}

work rect(const Shape& s, double width, double height) {
  work k;
  const Pixel tl = s.pts[0], br = s.pts[1];
  if (!s.filled && s.thick <= 0) return k;
  const double hw = s.filled ? 0 : s.thick / 2;
  if (!meets(tl.x - hw, tl.y - hw, br.x + hw, br.y + hw, width, height)) return k;
  const double pieces = s.r > 0 ? arcPieces(s.r) : 4;
  if (s.filled) {
    k.pieces = pieces;
    k.rows = 2 * rowsIn(tl.y, br.y, height) + k.pieces;
    k.pixels = onPicture(tl.x, tl.y, br.x, br.y, width, height);
    return k;
  }
  // An outline all around the picture paints nothing there.
  const double in = hw + s.r + 2;
  if (tl.x + in < 0 && tl.y + in < 0 && br.x - in > width && br.y - in > height) {
    k.passed = pieces;
    return k;
  }
  const double outer = onPicture(tl.x - hw, tl.y - hw, br.x + hw, br.y + hw, width, height);
  k.pieces = pieces;
  k.rows = 4 * rowsIn(tl.y - hw, br.y + hw, height) + 2 * k.pieces;
  k.pixels = std::min(2 * ((br.x - tl.x) + (br.y - tl.y)) * s.thick, outer);
  return k;
}

}  // namespace

double Cost(const Shape& s, int width, int height) {
  const double w = width, h = height;
  switch (s.type) {
    case Shape::Type::Line: return line(s, w, h).total();
    case Shape::Type::Rect: return rect(s, w, h).total();
    case Shape::Type::Circle: return circle(s, w, h).total();
    case Shape::Type::Poly: return poly(s, w, h).total();
    case Shape::Type::Text: break;
  }
  return shapeCost;
}

double ImageCost(double pixels) {
  return imageCost + imageSideCost * std::sqrt(std::max(pixels, 0.0)) + imagePixelCost * pixels;
}

double TextCost(const TextWork& w) {
  return shapeCost + static_cast<double>(w.glyphs) * glyphCost +
         static_cast<double>(w.lines) * pieceCost + w.shownPixels * pixelCost +
         w.platePixels * pixelCost;
}

std::vector<bool> Affordable(const std::vector<Bill>& bills, double budget) {
  // Each shape's cost alone; one that is not a number is no bound at all: it sorts last and
  // never fits.
  std::vector<double> alone(bills.size());
  std::set<double> sizes;
  std::set<std::pair<double, unsigned long>> images;
  for (std::size_t i = 0; i < bills.size(); ++i) {
    double c = bills[i].cost;
    for (const auto& [glyph, pixels] : bills[i].images) {
      c += ImageCost(pixels);
      sizes.insert(bills[i].size);
      images.emplace(bills[i].size, glyph);
    }
    alone[i] = std::isnan(c) ? std::numeric_limits<double>::infinity() : c;
  }
  const bool shared = sizes.size() <= sharedSizes && images.size() <= sharedImages;
  std::vector<std::size_t> order(bills.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return alone[a] < alone[b]; });
  std::vector<bool> keep(bills.size(), false);
  std::set<std::pair<double, unsigned long>> rendered;
  double spent = 0;
  for (std::size_t i : order) {
    double c = alone[i];
    if (shared) {
      c = std::isnan(bills[i].cost) ? alone[i] : bills[i].cost;
      for (const auto& [glyph, pixels] : bills[i].images) {
        if (!rendered.count({bills[i].size, glyph})) c += ImageCost(pixels);
      }
    }
    if (!(c <= budget - spent)) break;
    spent += c;
    keep[i] = true;
    if (shared) {
      for (const auto& img : bills[i].images) rendered.emplace(bills[i].size, img.first);
    }
  }
  return keep;
}

}  // namespace skylark::render
