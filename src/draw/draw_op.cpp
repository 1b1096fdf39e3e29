#include "draw/draw_op.h"


namespace skylark::draw {

bool DrawOp::Clean() { return CleanFields<field::all>(*this); }

void zeroOp(DrawOp& op, draw::Kind kind, draw::Space space) { zeroOthers<0>(op, kind, space); }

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

void buffer::handOver(std::vector<DrawOp>& list) {
  back.swap(list);
  // Slots beyond this tick's ops stay on the recording side, with their storage.
  while (list.size() > used) {
    back.push_back(std::move(list.back()));
    list.pop_back();
  }
  used = 0;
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
