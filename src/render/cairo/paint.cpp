/*
 * Paints a Scene with cairo and encodes it as a PNG. StartPicture paints the background and sets
 * up the process-wide font, which is loaded once and kept in a static. EncodePNG then paints the
 * scene's Marks without charging them, and gives every layout Shape a Bill: texts through
 * prepareText, which also places their glyphs, and other shapes through Cost. It asks Affordable
 * which to keep, paints those and counts the rest in leftOut. FinishPicture checks cairo's status
 * and streams the PNG into a string; the flame painter shares StartPicture, SetColour and
 * FinishPicture.
 */
#include "render/cairo/paint.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "base/unicode.h"
#include "render/budget.h"
#include "render/layout.h"

namespace skylark::render {

namespace {

// Unpacks 0xRRGGBBAA a byte per channel: 0x15171CFF gives red 21/255, about 0.082, and alpha 1.
void setColour(cairo_t* cr, std::uint32_t c) {
  cairo_set_source_rgba(cr, ((c >> 24) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0,
                        ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

// The one font, loaded once for the process. cairo may keep the face after the picture is done,
// so the FreeType face is released by cairo itself, and the library is never released.
struct font {
  cairo_font_face_t* face = nullptr;
  base::MaybeError err;
};

// The static is built on the first call only, so a failure stays in err and every later
// StartPicture returns it without trying again.
const font& theFont() {
  static const font f = [] {
    font out;
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
      out.err = base::MakeError("cannot start FreeType");
      return out;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(lib, fontFile, 0, &face) != 0) {
      out.err = base::MakeError("cannot load the font %s (it comes with fonts-dejavu-core)",
                                std::string(fontFile));
      return out;
    }
    out.face = cairo_ft_font_face_create_for_ft_face(face, 0);
    // The key's address names the data, and cairo calls the lambda with the FreeType face when it
    // drops the font face, so the face lives exactly as long as cairo needs it.
    static const cairo_user_data_key_t key{};
    if (cairo_font_face_set_user_data(out.face, &key, face,
                                      [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); }) !=
        CAIRO_STATUS_SUCCESS) {
      out.err = base::MakeError("cannot use the font %s", std::string(fontFile));
    }
    return out;
  }();
  return f;
}

// pts[0] and pts[1] are opposite corners; with r > 0 the outline is four quarter arcs, starting at
// the top right corner and going clockwise on screen, since y grows downwards.
void pathRect(cairo_t* cr, const Shape& s) {
  const double x0 = s.pts[0].x, y0 = s.pts[0].y, x1 = s.pts[1].x, y1 = s.pts[1].y;
  const double r = s.r;
  cairo_new_path(cr);
  if (r <= 0) {
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    return;
  }
  const double h = std::numbers::pi / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x1 - r, y0 + r, r, -h, 0);
  cairo_arc(cr, x1 - r, y1 - r, r, 0, h);
  cairo_arc(cr, x0 + r, y1 - r, r, h, 2 * h);
  cairo_arc(cr, x0 + r, y0 + r, r, 2 * h, 3 * h);
  cairo_close_path(cr);
}

// Fills or strokes the current path as the shape asks.
void finish(cairo_t* cr, const Shape& s) {
  setColour(cr, s.colour);
  if (s.filled) {
    cairo_fill(cr);
  } else if (s.thick > 0) {
    cairo_set_line_width(cr, s.thick);
    cairo_stroke(cr);
  } else {
    cairo_new_path(cr);
  }
}

// Splits at each newline, keeping empty lines: "a\nb\n" gives {"a", "b", ""}, and an empty text
// gives one empty line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::string_view rest = text;
  while (true) {
    std::size_t nl = rest.find('\n');
    out.emplace_back(rest.substr(0, nl));
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return out;
}

// A text made glyphs: the glyphs of each line placed as cairo would place them, with those
// whose ink cannot reach the picture left out (cairo would render every glyph's image
// wherever it lies), and the plate's box.
struct glyphText {
  // One entry per line of the text, kept even when empty, so an index here is the same line's
  // index in prepareText's ls.
  std::vector<std::vector<cairo_glyph_t>> lines;
  bool plate = false;
  double plateX = 0, plateY = 0, plateW = 0, plateH = 0;
};

// A line's glyphs with the line starting at x, y, placed as cairo_show_text places them.
std::vector<cairo_glyph_t> glyphsOf(cairo_scaled_font_t* font, const std::string& line, double x,
                                    double y) {
  // cairo allocates the glyph array; it is copied out and freed here, and a failed conversion
  // yields no glyphs.
  cairo_glyph_t* glyphs = nullptr;
  int n = 0;
  std::vector<cairo_glyph_t> out;
  if (cairo_scaled_font_text_to_glyphs(font, x, y, line.data(), static_cast<int>(line.size()),
                                       &glyphs, &n, nullptr, nullptr, nullptr) ==
      CAIRO_STATUS_SUCCESS) {
    out.assign(glyphs, glyphs + n);
  }
  cairo_glyph_free(glyphs);
  return out;
}

// The text's glyphs, and its bill (budget.h) in bill.
glyphText prepareText(cairo_t* cr, const Shape& s, int width, int height, Bill& bill) {
  // Works in two passes. The first measures each line at the origin for its width and glyph count,
  // and aligns it: centred at x = 100 with width 40, it starts at 80. The second places the glyphs
  // at their final positions and keeps only those whose padded ink box meets the picture.
  glyphText out;
  bill.size = s.size;
  if (s.text.empty()) {
    bill.cost = TextCost({});
    return out;
  }
  const std::vector<std::string> ls = lines(base::ReplaceNonText(s.text));
  cairo_set_font_size(cr, s.size);
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(font, &fe);
  const double lh = s.size * textLineFactor;
  const double x = s.pts[0].x, top = s.pts[0].y;
  // Centres ascent plus descent in the line box: with lh 20, ascent 12 and descent 4 the baseline
  // is (20 − 16) / 2 + 12 = 14 below the line's top.
  const double baseline = (lh - (fe.ascent + fe.descent)) / 2 + fe.ascent;
  TextWork work;
  std::vector<double> starts;
  double left = x, right = x;
  for (const std::string& l : ls) {
    std::vector<cairo_glyph_t> g = glyphsOf(font, l, 0, 0);
    work.glyphs += g.size();
    cairo_text_extents_t te{};
    if (!g.empty()) {
      cairo_scaled_font_glyph_extents(font, g.data(), static_cast<int>(g.size()), &te);
    }
    const double w = te.x_advance;
    double start = s.align == Align::Center ? x - w / 2 : s.align == Align::Right ? x - w : x;
    starts.push_back(start);
    left = std::min(left, start);
    right = std::max(right, start + w);
  }
  // Ink further off than slack cannot touch a pixel of the picture: a glyph's image covers its
  // ink box, placed to the nearest pixel. No glyph of the font reaches reach sizes beyond its
  // line's box.
  constexpr double slack = 2, reach = 3;
  for (std::size_t i = 0; i < ls.size(); ++i) {
    std::vector<cairo_glyph_t> shown;
    const double lineTop = top + i * lh;
    // A whole line further off than reach sizes is skipped without shaping; at size 16 that is 48
    // pixels beyond its box.
    if (lineTop + lh + reach * s.size < 0 || lineTop - reach * s.size > height) {
      out.lines.push_back(std::move(shown));
      continue;
    }
    // The start rounded to cairo's fixed point, as cairo_show_text takes it from the path.
    double gx = starts[i], gy = lineTop + baseline;
    cairo_new_path(cr);
    cairo_move_to(cr, gx, gy);
    cairo_get_current_point(cr, &gx, &gy);
    // Clears the probe point so it leaves no current point behind for the next shape.
    cairo_new_path(cr);
    for (const cairo_glyph_t& g : glyphsOf(font, ls[i], gx, gy)) {
      cairo_text_extents_t te;
      cairo_scaled_font_glyph_extents(font, &g, 1, &te);
      if (te.width <= 0 || te.height <= 0) continue;  // no ink: nothing to paint
      const double x0 = g.x + te.x_bearing - slack, y0 = g.y + te.y_bearing - slack;
      const double x1 = x0 + te.width + 2 * slack, y1 = y0 + te.height + 2 * slack;
      if (x1 < 0 || y1 < 0 || x0 > width || y0 > height) continue;
      shown.push_back(g);
      // Only the part of the padded box inside the picture counts towards the pixels to paint.
      work.shownPixels += (std::min(x1, double(width)) - std::max(x0, 0.0)) *
                          (std::min(y1, double(height)) - std::max(y0, 0.0));
      auto& images = bill.images;
      auto same = [&](const std::pair<unsigned long, double>& im) { return im.first == g.index; };
      // Each glyph index is billed once per text, at the padded area of its first shown place, so
      // "aa" charges one image for glyph a.
      if (std::none_of(images.begin(), images.end(), same)) {
        images.emplace_back(g.index, (x1 - x0) * (y1 - y0));
      }
    }
    // Counts only lines with at least one shown glyph.
    work.lines += !shown.empty();
    out.lines.push_back(std::move(shown));
  }
  // left and right start at the anchor, so the plate always covers it, and it spans the widest
  // line; only its part inside the picture is charged.
  if (s.plate != 0) {
    const double m = plateMargin * s.size;
    out.plate = true;
    out.plateX = left - m;
    out.plateY = top - m;
    out.plateW = right - left + 2 * m;
    out.plateH = lh * ls.size() + 2 * m;
    const double w = std::min(out.plateX + out.plateW, double(width)) - std::max(out.plateX, 0.0);
    const double h = std::min(out.plateY + out.plateH, double(height)) - std::max(out.plateY, 0.0);
    if (w > 0 && h > 0) work.platePixels = w * h;
  }
  bill.cost = TextCost(work);
  return out;
}

// The plate is filled first so the glyphs lie over it. The size is set again because EncodePNG
// prepares every text before painting any, which leaves the last text's size on cr.
void paintText(cairo_t* cr, const Shape& s, const glyphText& t) {
  if (s.text.empty()) return;
  if (t.plate) {
    setColour(cr, s.plate);
    cairo_new_path(cr);
    cairo_rectangle(cr, t.plateX, t.plateY, t.plateW, t.plateH);
    cairo_fill(cr);
  }
  cairo_set_font_size(cr, s.size);
  setColour(cr, s.colour);
  for (const std::vector<cairo_glyph_t>& line : t.lines) {
    if (!line.empty()) cairo_show_glyphs(cr, line.data(), static_cast<int>(line.size()));
  }
  cairo_new_path(cr);
}

// text is null in the Marks pass, so a Text mark paints nothing there.
void paint(cairo_t* cr, const Shape& s, const glyphText* text) {
  switch (s.type) {
    case Shape::Type::Line:
      if (s.thick <= 0) return;
      cairo_new_path(cr);
      cairo_move_to(cr, s.pts[0].x, s.pts[0].y);
      cairo_line_to(cr, s.pts[1].x, s.pts[1].y);
      if (s.dash > 0) {
        const double d[2] = {s.dash, s.dash};
        cairo_set_dash(cr, d, 2, s.dashOffset);
      }
      finish(cr, s);
      // Restores solid strokes so the dash never carries over to later shapes.
      cairo_set_dash(cr, nullptr, 0, 0);
      return;
    case Shape::Type::Rect:
      pathRect(cr, s);
      finish(cr, s);
      return;
    case Shape::Type::Circle:
      if (s.r <= 0) return;
      cairo_new_path(cr);
      cairo_arc(cr, s.pts[0].x, s.pts[0].y, s.r, 0, 2 * std::numbers::pi);
      finish(cr, s);
      return;
    case Shape::Type::Poly:
      cairo_new_path(cr);
      // Without runs the points form one closed polygon, and cairo takes the first line_to with no
      // current point as a move_to. With runs each entry starts an open sub-path: runs {0, 3} over
      // 5 points draw points 0–2 and 3–4.
      if (s.runs.empty()) {
        for (const Pixel& p : s.pts) cairo_line_to(cr, p.x, p.y);
        cairo_close_path(cr);
      } else {
        for (std::size_t r = 0; r < s.runs.size(); ++r) {
          const std::size_t end = r + 1 < s.runs.size() ? s.runs[r + 1] : s.pts.size();
          cairo_move_to(cr, s.pts[s.runs[r]].x, s.pts[s.runs[r]].y);
          for (std::size_t i = s.runs[r] + 1; i < end; ++i) {
            cairo_line_to(cr, s.pts[i].x, s.pts[i].y);
          }
        }
      }
      finish(cr, s);
      return;
    case Shape::Type::Text:
      if (text) paintText(cr, s, *text);
      return;
  }
}

// The PNG write callback: each chunk cairo produces is appended to the string passed as closure.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

void SetColour(cairo_t* cr, std::uint32_t rgba) { setColour(cr, rgba); }

// Returns the cached font error, if any, before touching cr. The font options give grey
// antialiasing with no hinting, so glyph shapes and advances do not depend on the machine's
// settings.
base::MaybeError StartPicture(cairo_t* cr) {
  const font& f = theFont();
  if (f.err) return f.err;
  setColour(cr, backgroundColour);
  cairo_paint(cr);
  cairo_set_font_face(cr, f.face);
  std::unique_ptr<cairo_font_options_t, decltype(&cairo_font_options_destroy)> options(
      cairo_font_options_create(), &cairo_font_options_destroy);
  cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options.get());
  return std::nullopt;
}

// The context's status is checked first: a cairo error sticks to the context, and the painting
// calls before this never check it. The surface is flushed so that every drawing reaches its
// pixels before they are encoded.
base::MaybeError FinishPicture(cairo_t* cr, cairo_surface_t* surface, std::string& png) {
  if (cairo_status_t st = cairo_status(cr); st != CAIRO_STATUS_SUCCESS) {
    return base::MakeError("cairo: %s", std::string(cairo_status_to_string(st)));
  }
  cairo_surface_flush(surface);
  if (cairo_status_t st = cairo_surface_write_to_png_stream(surface, append, &png);
      st != CAIRO_STATUS_SUCCESS) {
    return base::MakeError("cairo: %s", std::string(cairo_status_to_string(st)));
  }
  return std::nullopt;
}

Encoded EncodePNG(const Scene& scene) {
  if (scene.Width < 1 || scene.Height < 1 || scene.Width > maxSide || scene.Height > maxSide) {
    return {{}, base::MakeError("a picture of %dx%d pixels is outside 1x1 to %dx%d", scene.Width,
                                scene.Height, maxSide, maxSide)};
  }
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, scene.Width, scene.Height),
      &cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()),
                                                             &cairo_destroy);
  cairo_t* cr = context.get();
  if (base::MaybeError err = StartPicture(cr)) return {{}, err};
  // Marks are painted before the budget is worked out and are never billed.
  for (const Shape& s : Marks(scene)) paint(cr, s, nullptr);
  // What each shape costs, so that the picture paints what it can afford (budget.h).
  const std::vector<Shape> shapes = Shapes(scene);
  // Sized like shapes so index i refers to one shape throughout; non-text entries stay empty.
  std::vector<glyphText> texts(shapes.size());
  std::vector<Bill> bills(shapes.size());
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (shapes[i].type == Shape::Type::Text) {
      texts[i] = prepareText(cr, shapes[i], scene.Width, scene.Height, bills[i]);
    } else {
      bills[i].cost = Cost(shapes[i], scene.Width, scene.Height);
    }
  }
  // Uses Affordable's default budget, paintBudget in the tests, cheapest shapes first.
  const std::vector<bool> keep = Affordable(bills);
  Encoded out;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (keep[i]) {
      // Every shape gets its glyphText, but only a Text shape reads it.
      paint(cr, shapes[i], &texts[i]);
    } else {
      ++out.leftOut;
    }
  }
  if (base::MaybeError err = FinishPicture(cr, surface.get(), out.png)) return {{}, err};
  return out;
}

}  // namespace skylark::render
