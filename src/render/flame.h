// A flame graph of sampled stacks: what --profile-png draws.
//
// The input is folded stacks, "FRAME;FRAME;...;FRAME" (outermost first) with the samples of
// each. Every frame of every stack becomes a box whose width is the samples that passed through
// it; the outermost frames sit on the bottom row and each frame's callees stand on it, in the
// order of their names, as flame-graph tools draw them. A box narrower than a pixel is left out
// with everything standing on it, so a graph has at most a few thousand boxes a row however
// many stacks it shows.
//
// The painter (the renderer's flame entry, entry.h) draws each box in the colour FlameColour
// gives its frame (warm for plugin code, cool for the host's frames, "[draw.line]"), with as
// much of the frame's text inside as fits.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace skylark::render {

inline constexpr int flameWidth = 1200;      // the picture's width in pixels
inline constexpr int flameRowHeight = 18;    // one row of boxes, with a pixel between rows
inline constexpr int flameTop = 36;          // the title's band above the rows
inline constexpr int flameMargin = 10;       // blank pixels left, right and below the rows
inline constexpr double flameFontSize = 12;
inline constexpr std::uint32_t flameTextColour = 0x000000FF;
inline constexpr std::uint32_t flameTitleColour = 0xE0E0E0FF;
// The most rows a picture shows; deeper frames are left out.
inline constexpr int maxFlameRows = 600;

// One box: a frame and the samples that passed through it.
struct FlameBox {
  std::string Label;
  int Depth = 0;           // 0: the bottom row
  std::int64_t Start = 0;  // samples to its left
  std::int64_t Count = 0;
};

struct Flame {
  std::string Title;
  std::int64_t Total = 0;  // the samples across the whole width
  int Rows = 0;            // rows holding boxes
  std::vector<FlameBox> Boxes;
};

// The flame graph of the folded stacks (stack -> samples), titled title. Stacks with no
// samples, and empty frames, are ignored.
Flame FlameOf(const std::map<std::string, std::int64_t>& folded, std::string title);

// The picture's height for a graph of so many rows.
int FlameHeight(const Flame& f);

// A box's place in the picture: pixels [X, X+W) by [Y, Y+H).
struct FlameRect {
  int X = 0, Y = 0, W = 0, H = 0;
};
FlameRect FlameRectOf(const Flame& f, const FlameBox& b);

// A box's colour, 0xRRGGBBAA, from its frame's text: the same frame has the same colour in
// every picture.
std::uint32_t FlameColour(const std::string& label);

}  // namespace skylark::render
