// Draw ops: what a plugin's drawing calls record instead of drawing. Each call records one
// DrawOp in the plugin's buffer, which cleans and clamps it (Clean), caps the number of ops per
// tick and counts what it had to throw away. A tick that succeeds publishes the buffer's list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/chrono.h"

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

// The fields of a DrawOp beside Kind and Space, one bit each, for code that knows which fields
// it set (a drawing function) and so cleans or zeroes only those.
namespace field {
inline constexpr std::uint32_t X = 1u << 0, Y = 1u << 1, X2 = 1u << 2, Y2 = 1u << 3,
                               Z = 1u << 4, Z2 = 1u << 5, W = 1u << 6, H = 1u << 7,
                               R = 1u << 8, Thick = 1u << 9, Round = 1u << 10,
                               Colour = 1u << 11, Text = 1u << 12, Size = 1u << 13,
                               Corner = 1u << 14, Pad = 1u << 15, Pts = 1u << 16,
                               Dash = 1u << 17, Align = 1u << 18, Plate = 1u << 19;
inline constexpr std::uint32_t all = (1u << 20) - 1;
}  // namespace field

namespace detail {
// A value a renderer can use: finite, and brought into [-limit, limit].
inline bool clampFinite(double& v, double limit) {
  if (!(v >= -limit)) {  // below the range, or NaN
    if (v != v || v == -std::numeric_limits<double>::infinity()) return false;
    v = -limit;
  } else if (v > limit) {
    if (v == std::numeric_limits<double>::infinity()) return false;
    v = limit;
  }
  return true;
}
}  // namespace detail

// Clean for an op whose fields outside Fields are zero (empty): the checks of the other fields
// cannot fail or change anything, so they are left out. Clean is CleanFields<field::all>.
template <std::uint32_t Fields>
bool CleanFields(DrawOp& op) {
  using detail::clampFinite;
  // The steps run in Clean's fixed order; the first unusable value ends the check.
  if constexpr ((Fields & field::X) != 0) if (!clampFinite(op.X, maxCoord)) return false;
  if constexpr ((Fields & field::Y) != 0) if (!clampFinite(op.Y, maxCoord)) return false;
  if constexpr ((Fields & field::X2) != 0) if (!clampFinite(op.X2, maxCoord)) return false;
  if constexpr ((Fields & field::Y2) != 0) if (!clampFinite(op.Y2, maxCoord)) return false;
  if constexpr ((Fields & field::Z) != 0) if (!clampFinite(op.Z, maxCoord)) return false;
  if constexpr ((Fields & field::Z2) != 0) if (!clampFinite(op.Z2, maxCoord)) return false;
  if constexpr ((Fields & field::W) != 0) if (!clampFinite(op.W, maxCoord)) return false;
  if constexpr ((Fields & field::H) != 0) if (!clampFinite(op.H, maxCoord)) return false;
  if constexpr ((Fields & field::R) != 0) if (!clampFinite(op.R, maxRadius)) return false;
  if constexpr ((Fields & field::Thick) != 0) if (!clampFinite(op.Thick, maxThick)) return false;
  if constexpr ((Fields & field::Round) != 0) if (!clampFinite(op.Round, maxCoord)) return false;
  if constexpr ((Fields & field::Size) != 0) if (!clampFinite(op.Size, maxSize)) return false;
  if constexpr ((Fields & field::Pad) != 0) {
    if (!clampFinite(op.Pad, maxPad)) return false;
    if (op.Pad < 0) op.Pad = -1;  // every negative padding means "the default"
  }
  if constexpr ((Fields & field::R) != 0) if (op.R < 0) op.R = 0;
  if constexpr ((Fields & field::Thick) != 0) if (op.Thick < 0) op.Thick = 0;
  if constexpr ((Fields & field::Text) != 0) {
    if (op.Text.size() > maxTextLen) op.Text.resize(maxTextLen);  // a byte cut; storage is kept
  }
  if (op.Kind == draw::Kind::Poly || op.Kind == draw::Kind::PolyFilled ||
      ((Fields & field::Pts) != 0 && !op.Pts.empty())) {
    const std::size_t n = op.Pts.size();
    if (n % 2 != 0 || n < 4 || n > static_cast<std::size_t>(2 * maxPolyPts)) return false;
    for (double& p : op.Pts) {
      if (!clampFinite(p, maxCoord)) return false;
    }
  }
  if constexpr ((Fields & field::Dash) != 0) {
    if (!clampFinite(op.Dash, maxDash)) return false;
    if (op.Dash < 0) op.Dash = 0;
  }
  if constexpr ((Fields & field::Align) != 0) {
    if (op.Align.size() > maxAlignLen) op.Align.clear();
  }
  return true;
}

// Zeroes the fields outside Fields (keeping the storage of texts and the point list) and sets
// kind and space: what a drawing function does to a slot before it fills Fields.
template <std::uint32_t Fields>
void zeroOthers(DrawOp& op, draw::Kind kind, draw::Space space) {
  op.Kind = kind;
  op.Space = space;
  if constexpr ((Fields & field::X) == 0) op.X = 0;
  if constexpr ((Fields & field::Y) == 0) op.Y = 0;
  if constexpr ((Fields & field::X2) == 0) op.X2 = 0;
  if constexpr ((Fields & field::Y2) == 0) op.Y2 = 0;
  if constexpr ((Fields & field::Z) == 0) op.Z = 0;
  if constexpr ((Fields & field::Z2) == 0) op.Z2 = 0;
  if constexpr ((Fields & field::W) == 0) op.W = 0;
  if constexpr ((Fields & field::H) == 0) op.H = 0;
  if constexpr ((Fields & field::R) == 0) op.R = 0;
  if constexpr ((Fields & field::Thick) == 0) op.Thick = 0;
  if constexpr ((Fields & field::Round) == 0) op.Round = 0;
  if constexpr ((Fields & field::Colour) == 0) op.Colour = 0;
  if constexpr ((Fields & field::Text) == 0) op.Text.clear();
  if constexpr ((Fields & field::Size) == 0) op.Size = 0;
  if constexpr ((Fields & field::Corner) == 0) op.Corner.clear();
  if constexpr ((Fields & field::Pad) == 0) op.Pad = 0;
  if constexpr ((Fields & field::Pts) == 0) op.Pts.clear();
  if constexpr ((Fields & field::Dash) == 0) op.Dash = 0;
  if constexpr ((Fields & field::Align) == 0) op.Align.clear();
  if constexpr ((Fields & field::Plate) == 0) op.Plate = 0;
}

// The per-plugin recording buffer. Its storage is kept from tick to tick: `used` says how many
// of the slots in `back` hold this tick's ops, the others keep their storage for later ops, and
// publishing trades the slots with the published list's (handOver), so a plugin that draws the
// same amount every tick allocates nothing once its first ticks have sized the slots.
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

  // Recording in place: the slot the next op is filled in (with whatever an earlier op left in
  // it), or nullptr when maxOps ops are recorded. A filled slot is kept by keep(true); a slot
  // that is not kept stays free for the next op.
  DrawOp* slot() {
    if (used >= static_cast<std::size_t>(maxOps)) return nullptr;
    if (used == back.size()) back.emplace_back();
    return &back[used];
  }
  // Ends the recording of the op in the slot: usable (true) keeps it, unusable counts it as
  // dropped.
  bool keep(bool usable) {
    if (!usable) {
      ++dropped;
      return false;
    }
    ++used;
    return true;
  }

  // This tick's ops.
  const DrawOp* begin() const { return back.data(); }
  const DrawOp* end() const { return back.data() + used; }
  std::size_t size() const { return used; }

  // Hands this tick's ops over to list, which ends up holding exactly them, and takes list's
  // slots for the ticks to come; the buffer is then empty. Nothing is copied: a plugin that
  // draws the same amount every tick moves the same two sets of slots back and forth.
  void handOver(std::vector<DrawOp>& list);

  // Starts a new tick: no ops (storage kept), counters cleared, HUD defaults.
  void reset();
};

// Makes op an all-zero op of the given kind and space, keeping its string and list storage.
void zeroOp(DrawOp& op, draw::Kind kind, draw::Space space);

}  // namespace skylark::draw
