// The painter of the larkbench-render shared object: a Scene's layout painted with cairo over a
// plain dark background, encoded as a PNG of Width by Height RGB pixels.
//
// The picture is the same on every machine with the same cairo and FreeType: text is drawn with
// one font file, loaded directly (never a font that fontconfig picks), without hinting, with
// grey antialiasing. Text that is not valid UTF-8 is drawn with U+FFFD for each bad byte.
// A text's top is at its anchor; its line boxes are size * textLineFactor high, the glyphs
// centred in them; a plate reaches plateMargin * size beyond the lines on every side. Glyphs
// whose ink lies off the picture are not drawn at all, so a long or tall text costs what
// shows of it.
//
// Painting is bounded: the picture paints the shapes it can afford (budget.h), the cheapest
// first, and Encoded says how many it left out. Paths keep cairo's default joins, caps and
// miter limit, which layout.h counts on when it cuts outlines to the picture.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

#include "render/entry.h"
#include "render/flame.h"
#include "render/scene.h"

namespace skylark::render {

inline constexpr const char* fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr std::uint32_t backgroundColour = 0x15171CFF;
inline constexpr double plateMargin = 0.25;
inline constexpr int maxSide = 16384;  // the largest picture side cairo paints

// Paints and encodes the scene. Errors: a side outside 1 to maxSide, a font file that cannot be
// loaded, a failure of cairo. Shapes left out for their cost are not an error.
Encoded EncodePNG(const Scene& scene);

// Paints and encodes a flame graph (flame.h): flameWidth by FlameHeight pixels, each box with
// as much of its frame's text as fits (cut with ".."), the title above. Errors: a graph too
// tall to paint, a font file that cannot be loaded, a failure of cairo.
Encoded EncodeFlamePNG(const Flame& graph);

// What both pictures share: the background painted and the font set up on cr; the finished
// surface encoded into png; a colour 0xRRGGBBAA set as cr's source.
base::MaybeError StartPicture(cairo_t* cr);
base::MaybeError FinishPicture(cairo_t* cr, cairo_surface_t* surface, std::string& png);
void SetColour(cairo_t* cr, std::uint32_t rgba);

}  // namespace skylark::render
