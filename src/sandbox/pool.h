// The small blocks of one plugin state: the interpreter allocates many small objects (tables,
// strings, closures, upvalues) and frees them as fast, which a general-purpose malloc serves at
// several times the cost of a pool of fixed-size blocks.
//
// Blocks up to maxPooledBytes come in size classes 16 bytes apart, each class cut from chunks of
// chunkBytes that hold blocks of that class alone. A freed block goes back to its own chunk, and
// a chunk whose every block is free is kept for the next chunk of any class, up to maxSpares of
// them, and returned to the system past that (returning each at once would churn the system's
// allocator, whose aligned blocks then fragment its heap). So the pool holds about what the
// state holds, plus what its live blocks leave unused in their chunks and the spares; held()
// says how much, and the state's memory limit counts that, not the bytes asked for. Not for use
// from more than one thread at a time, as a state is not.
#pragma once

#include <cstddef>
#include <cstdint>

namespace skylark::sandbox {

class blockPool {
 public:
  static constexpr std::size_t maxPooledBytes = 256;
  static constexpr std::size_t chunkBytes = std::size_t(16) << 10;
  static constexpr int maxSpares = 64;

  blockPool() = default;
  ~blockPool();
  blockPool(const blockPool&) = delete;
  blockPool& operator=(const blockPool&) = delete;

  static bool pooled(std::size_t n) { return n - 1 < maxPooledBytes; }  // 1 to maxPooledBytes
  static bool sameClass(std::size_t a, std::size_t b) { return classOf(a) == classOf(b); }

  // Whether a block of n bytes (pooled(n)) can be had without a new chunk.
  bool hasRoom(std::size_t n) const {
    const int cls = classOf(n);
    return open[cls] != nullptr || spare != nullptr;
  }
  // A block of at least n bytes (pooled(n)), or nullptr when no chunk can be had.
  void* take(std::size_t n) {
    const int cls = classOf(n);
    chunk* c = open[cls];
    if (c == nullptr && (c = newChunk(cls)) == nullptr) return nullptr;
    void* p = c->free;
    if (p != nullptr) {
      c->free = *static_cast<void**>(p);
    } else {
      p = c->unused;
      c->unused += blockBytes(cls);
    }
    ++c->live;
    if (c->free == nullptr && c->unused > c->last) unlink(c);  // full
    return p;
  }
  // Gives back a block take(n) returned.
  void give(void* p) {
    chunk* c = chunkOf(p);
    *static_cast<void**>(p) = c->free;
    c->free = p;
    if (--c->live == 0) {
      emptied(c);
    } else if (!c->linked) {
      link(c);
    }
  }
  // The bytes the pool holds in chunks.
  std::size_t held() const { return heldBytes; }

 private:
  static constexpr int classes = static_cast<int>(maxPooledBytes / 16);
  // A chunk's header sits at its start; its blocks follow, cut as they are first needed.
  struct chunk {
    chunk* prev;
    chunk* next;
    void* free;    // the chunk's freed blocks, each holding the next one's address
    char* unused;  // the blocks not cut yet start here
    char* last;    // where the last block that fits starts
    int live;      // blocks handed out
    int cls;
    bool linked;   // in open[cls]
  };
  static int classOf(std::size_t n) { return static_cast<int>((n - 1) >> 4); }
  static std::size_t blockBytes(int cls) { return static_cast<std::size_t>(cls + 1) * 16; }
  static chunk* chunkOf(void* p) {
    return reinterpret_cast<chunk*>(reinterpret_cast<std::uintptr_t>(p) & ~(chunkBytes - 1));
  }
  chunk* newChunk(int cls);
  void emptied(chunk* c);
  void link(chunk* c);
  void unlink(chunk* c);

  chunk* open[classes] = {};  // chunks of each class with a free block, most recent first
  chunk* spare = nullptr;     // chunks with every block free, of any class, kept for the next
  int spares = 0;
  std::size_t heldBytes = 0;
};

}  // namespace skylark::sandbox
