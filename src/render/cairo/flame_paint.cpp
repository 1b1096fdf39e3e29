// The flame graph's painter: the boxes of a Flame (flame.h) as plain rectangles on the dark
// background, each with as much of its frame's text as fits.
#include <memory>
#include <string_view>

#include "base/format.h"
#include "base/unicode.h"
#include "render/cairo/paint.h"

namespace skylark::render {

namespace {

// Room kept between a box's edges and its text.
constexpr double labelPad = 3;
constexpr const char* cutMark = "..";

double widthOf(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t ext{};
  cairo_text_extents(cr, text.c_str(), &ext);
  return ext.x_advance;
}

// The label as it fits into room pixels: whole, cut back a code point at a time and marked, or
// empty when not even two of its bytes fit.
std::string fitted(cairo_t* cr, const std::string& label, double room) {
  if (room <= 0) return {};
  if (widthOf(cr, label) <= room) return label;
  // A box is at most the picture wide, so a text longer than a character per pixel never fits.
  std::string_view keep = base::CutAtCodePoint(label, static_cast<std::size_t>(room));
  while (keep.size() >= 2) {
    std::string tried = std::string(keep) + cutMark;
    if (widthOf(cr, tried) <= room) return tried;
    keep = base::CutAtCodePoint(keep, keep.size() - 1);
  }
  return {};
}

}  // namespace

Encoded EncodeFlamePNG(const Flame& graph) {
  const int height = FlameHeight(graph);
  if (height > maxSide) {
    return {{}, base::MakeError("a flame graph of %d rows is too tall to paint", graph.Rows)};
  }
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, flameWidth, height), &cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()),
                                                             &cairo_destroy);
  cairo_t* cr = context.get();
  if (base::MaybeError err = StartPicture(cr)) return {{}, err};

  cairo_set_font_size(cr, 16);
  const std::string title = fitted(cr, base::ReplaceNonText(graph.Title), flameWidth - 2 * flameMargin);
  SetColour(cr, flameTitleColour);
  cairo_move_to(cr, (flameWidth - widthOf(cr, title)) / 2, flameTop - 12);
  cairo_show_text(cr, title.c_str());

  cairo_set_font_size(cr, flameFontSize);
  for (const FlameBox& b : graph.Boxes) {
    const FlameRect r = FlameRectOf(graph, b);
    SetColour(cr, FlameColour(b.Label));
    cairo_rectangle(cr, r.X, r.Y, r.W, r.H);
    cairo_fill(cr);
    const std::string text = fitted(cr, base::ReplaceNonText(b.Label), r.W - 2 * labelPad);
    if (text.empty()) continue;
    SetColour(cr, flameTextColour);
    cairo_move_to(cr, r.X + labelPad, r.Y + r.H - 4.5);
    cairo_show_text(cr, text.c_str());
  }
  Encoded out;
  if (base::MaybeError err = FinishPicture(cr, surface.get(), out.png)) return {{}, err};
  return out;
}

}  // namespace skylark::render
