// Draw ops: what a plugin's drawing calls record instead of drawing. Each call records one
// DrawOp in the plugin's buffer, which cleans and clamps it (Clean), caps the number of ops per
// tick and counts what it had to throw away. A tick that succeeds publishes the buffer's list.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace skylark::draw {

// What to draw. A DrawOp carries its kind as a byte; a value beyond the last kind is kept as it
// is (a renderer ignores it and the runner prints its number).
enum class Kind : std::uint8_t {
  Text = 0,
  Line = 1,
  Rect = 2,
  RectFilled = 3,
  Circle = 4,
  CircleFilled = 5,
  HUDLine = 6,
  GroundCircle = 7,
  GroundCircleFilled = 8,
  Arrow = 9,
  Poly = 10,
  PolyFilled = 11,
};

// The coordinate space of an op; a value beyond the last is kept as it is, like Kind.
enum class Space : std::uint8_t {
  Screen = 0,  // overlay pixels
  World = 1,   // world coordinates on the in-game map
  Cam = 2,     // world coordinates with height, through the game camera
  Tac = 3,     // world coordinates on the tactical view
};

inline constexpr int maxOps = 2000;          // ops per plugin per tick
inline constexpr int maxPolyPts = 512;       // points per polygon (1024 numbers)
inline constexpr double maxCoord = 100000;   // clamp of coordinates, sizes, rounding, points
inline constexpr double maxRadius = 20000;   // clamp of R
inline constexpr double maxThick = 100;      // clamp of Thick
inline constexpr std::size_t maxTextLen = 256;   // bytes of Text
inline constexpr std::size_t maxAlignLen = 16;   // bytes of Align
inline constexpr double maxDash = 1000;      // clamp of Dash
inline constexpr double maxSize = 512;       // clamp of Size
inline constexpr double maxPad = 2000;       // clamp of Pad
inline constexpr double DefaultArrowHead = 10;
// Exported for renderers; nothing in this program reads them.
inline constexpr double MaxGroundRadius = 20000;
inline constexpr std::chrono::seconds MaxDrawAge{1};

// One recorded drawing call. Fields a kind does not use stay zero (empty).
struct DrawOp {
  draw::Kind Kind = draw::Kind::Text;
  draw::Space Space = draw::Space::Screen;
  double X = 0, Y = 0;    // first point
  double X2 = 0, Y2 = 0;  // end point; rectangle size; camera pixel offset
  double Z = 0, Z2 = 0;   // camera heights
  double W = 0, H = 0;    // camera rectangle size in pixels
  double R = 0;           // radius; ground radius in world units; arrow head
  double Thick = 0;
  double Round = 0;
  std::uint32_t Colour = 0;  // 0xRRGGBBAA
  std::string Text;
  double Size = 0;  // 0: the renderer's default
  std::string Corner;
  double Pad = 0;  // negative: the default
  std::vector<double> Pts;  // flat x1, y1, x2, y2, ...
  double Dash = 0;  // 0: solid
  std::string Align;
  std::uint32_t Plate = 0;  // 0: no plate

  // Validates and clamps the op in place; false when it is unusable.
  bool Clean();
};

// The per-plugin recording buffer. Its storage is kept from tick to tick: `back` only grows,
// and `used` says how many of its slots hold this tick's ops, so a plugin that draws the same
// amount every tick allocates nothing once its first ticks have sized the slots.
struct buffer {
  std::vector<DrawOp> back;  // slot storage; the first `used` slots are this tick's ops
  std::size_t used = 0;
  int dropped = 0;           // ops refused by Clean this tick
  bool overflow = false;     // an op arrived when maxOps were already recorded
  bool poisoned = false;     // the tick's hook failed: do not publish
  std::string hudCorner = "top-left";
  std::uint32_t hudColour = 0xFFFFFFFF;
  double hudPad = -1;

  // Records a cleaned copy of op; false when Clean refused it or the buffer is full.
  bool add(const DrawOp& op);

  // This tick's ops.
  const DrawOp* begin() const { return back.data(); }
  const DrawOp* end() const { return back.data() + used; }
  std::size_t size() const { return used; }

  // Starts a new tick: no ops (storage kept), counters cleared, HUD defaults.
  void reset();
};

// Makes op an all-zero op of the given kind and space, keeping its string and list storage.
void zeroOp(DrawOp& op, draw::Kind kind, draw::Space space);

}  // namespace skylark::draw
