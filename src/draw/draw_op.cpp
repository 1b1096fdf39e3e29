#include "draw/draw_op.h"

#include <algorithm>
#include <cmath>

namespace skylark::draw {

namespace {

// A value a renderer can use: finite, and brought into [-limit, limit].
bool clampFinite(double& v, double limit) {
  if (!std::isfinite(v)) return false;
  v = std::clamp(v, -limit, limit);
  return true;
}

}  // namespace

bool DrawOp::Clean() {
  // The steps run in a fixed order; the first unusable value ends the check.
  for (double* v : {&X, &Y, &X2, &Y2, &Z, &Z2, &W, &H}) {
    if (!clampFinite(*v, maxCoord)) return false;
  }
  if (!clampFinite(R, maxRadius)) return false;
  if (!clampFinite(Thick, maxThick)) return false;
  if (!clampFinite(Round, maxCoord)) return false;
  if (!clampFinite(Size, maxSize)) return false;
  if (!clampFinite(Pad, maxPad)) return false;
  if (Pad < 0) Pad = -1;  // every negative padding means "the default"
  if (R < 0) R = 0;
  if (Thick < 0) Thick = 0;
  if (Text.size() > maxTextLen) Text.resize(maxTextLen);  // a byte cut; storage is kept
  if (Kind == draw::Kind::Poly || Kind == draw::Kind::PolyFilled || !Pts.empty()) {
    const std::size_t n = Pts.size();
    if (n % 2 != 0 || n < 4 || n > static_cast<std::size_t>(2 * maxPolyPts)) return false;
    for (double& p : Pts) {
      if (!clampFinite(p, maxCoord)) return false;
    }
  }
  if (!clampFinite(Dash, maxDash)) return false;
  if (Dash < 0) Dash = 0;
  if (Align.size() > maxAlignLen) Align.clear();
  return true;
}

void zeroOp(DrawOp& op, draw::Kind kind, draw::Space space) {
  op.Kind = kind;
  op.Space = space;
  op.X = op.Y = op.X2 = op.Y2 = op.Z = op.Z2 = op.W = op.H = 0;
  op.R = op.Thick = op.Round = 0;
  op.Colour = 0;
  op.Text.clear();
  op.Size = 0;
  op.Corner.clear();
  op.Pad = 0;
  op.Pts.clear();
  op.Dash = 0;
  op.Align.clear();
  op.Plate = 0;
}

bool buffer::add(const DrawOp& op) {
  if (used >= static_cast<std::size_t>(maxOps)) {
    overflow = true;
    return false;
  }
  if (used == back.size()) {
    back.push_back(op);
  } else {
    back[used] = op;  // copy assignment reuses the slot's string and list storage
  }
  if (!back[used].Clean()) {
    ++dropped;  // the slot stays free for the next op
    return false;
  }
  ++used;
  return true;
}

void buffer::reset() {
  used = 0;  // the slots keep their storage for the next tick
  dropped = 0;
  overflow = false;
  poisoned = false;
  hudCorner = "top-left";
  hudColour = 0xFFFFFFFF;
  hudPad = -1;
}

}  // namespace skylark::draw
