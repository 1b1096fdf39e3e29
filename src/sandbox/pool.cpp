/*
 * Runs blockPool's chunks. newChunk takes a spare, or else a fresh chunk aligned to its own size
 * so that chunkOf finds a block's header by masking the block's address, and links it into its
 * class's open list. emptied moves a chunk with no live blocks to the spares or frees it.
 */
#include "sandbox/pool.h"

#include <cstdint>
#include <cstdlib>

namespace skylark::sandbox {

namespace {

// Blocks start this far into a chunk, past its header, which keeps each block 16-byte aligned.
constexpr std::size_t headerBytes = 64;

}  // namespace

blockPool::~blockPool() {
  // The state frees every block before it goes, so only the spares are left; open chunks are
  // released too, should a block have been kept.
  while (spare != nullptr) {
    chunk* c = spare;
    spare = c->next;
    std::free(c);
  }
  for (int cls = 0; cls < classes; ++cls) {
    while (open[cls] != nullptr) {
      chunk* c = open[cls];
      open[cls] = c->next;
      std::free(c);
    }
  }
}

void blockPool::link(chunk* c) {
  c->prev = nullptr;
  c->next = open[c->cls];
  if (c->next != nullptr) c->next->prev = c;
  open[c->cls] = c;
  c->linked = true;
}

void blockPool::unlink(chunk* c) {
  if (c->prev != nullptr) {
    c->prev->next = c->next;
  } else {
    open[c->cls] = c->next;
  }
  if (c->next != nullptr) c->next->prev = c->prev;
  c->linked = false;
}

blockPool::chunk* blockPool::newChunk(int cls) {
  chunk* c = spare;
  if (c != nullptr) {
    spare = c->next;
    --spares;
  } else {
    // Alignment equal to the size lets chunkOf mask any block address down to the chunk.
    c = static_cast<chunk*>(std::aligned_alloc(chunkBytes, chunkBytes));
    if (c == nullptr) return nullptr;
    heldBytes += chunkBytes;
  }
  c->free = nullptr;
  c->unused = reinterpret_cast<char*>(c) + headerBytes;
  // For class 15 (256 bytes), last = 16384 - 256 = 16128, so blocks start at 64 + 256k for k = 0
  // to 62, giving 63 blocks.
  c->last = reinterpret_cast<char*>(c) + chunkBytes - blockBytes(cls);
  c->live = 0;
  c->cls = cls;
  link(c);
  return c;
}

void blockPool::emptied(chunk* c) {
  if (c->linked) unlink(c);
  // A chunk past maxSpares goes back to the system, and held() drops by chunkBytes.
  if (spares < maxSpares) {
    c->next = spare;
    spare = c;
    ++spares;
  } else {
    std::free(c);
    heldBytes -= chunkBytes;
  }
}

}  // namespace skylark::sandbox
