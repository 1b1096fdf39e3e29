// Fuzzes the terrain fixture reader. The first byte chooses what the reader is handed:
//   mode 0  the input as gzip bytes (Read)
//   mode 1  the input as the decompressed content behind the gzip layer (ReadDecompressed)
//   mode 2  the input as content, compressed here into a valid gzip stream (Read)
//   mode 3  as mode 2, then truncated or one bit flipped where the second byte says
// and whether the source hands its bytes over in small pieces (and then fails at its end
// instead of ending), so that every partial read is exercised. Besides not failing, it checks
// that
//   - the reader never allocates more than its header allows: apart from a fixed amount for the
//     gzip layer, the name and the messages, its one large allocation is the cell array, exactly
//     as large as the header's width x height, and only when magic, version and the cell limit
//     have passed;
//   - content is accepted exactly when it is well formed, and then read back byte for byte.
// Headers of more than fuzzedCells cells are not run: the grids at the limit are read once at
// start-up instead.
// The allocations are watched through the sanitizer's malloc and free hooks, so the reader runs
// unchanged.
#include <sanitizer/allocator_interface.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "check.h"
#include "terrainfix/gzip.h"
#include "terrainfix/terrainfix.h"

namespace {

namespace tf = skylark::terrainfix;

// Headers that pass with more cells than this are left out of the loop: allocating and clearing
// the cell array would be nearly all the time of each run. The largest grids the limit allows
// are checked once, at start-up, instead (checkLargest).
constexpr std::uint64_t fuzzedCells = 1 << 22;

// What the reader may allocate besides the cells: one allocation of at most smallLimit bytes
// (the gzip layer's 64 KiB input buffer is the largest), and at most fixedLimit in all at once.
constexpr std::size_t smallLimit = 256 << 10;
constexpr std::size_t fixedLimit = 1 << 20;

// The allocations made while the reader runs.
struct allocWatch {
  bool on = false;
  std::size_t live = 0, peak = 0;
  std::size_t bigCount = 0, bigSize = 0;  // allocations above smallLimit
  struct rec {
    const volatile void* p;
    std::size_t n;
  };
  static constexpr std::size_t maxRecs = 1 << 14;
  rec recs[maxRecs];
  std::size_t nrecs = 0;
  bool overflow = false;  // more allocations alive at once than recs holds

  void start() {
    live = peak = bigCount = bigSize = nrecs = 0;
    overflow = false;
    on = true;
  }
};

allocWatch watch;

void onMalloc(const volatile void* p, std::size_t n) {
  if (!watch.on) return;
  watch.live += n;
  watch.peak = std::max(watch.peak, watch.live);
  if (n > smallLimit) {
    ++watch.bigCount;
    watch.bigSize = n;
  }
  // Nothing here may allocate: the check waits until the reader has returned.
  if (watch.nrecs == allocWatch::maxRecs) {
    watch.overflow = true;
    return;
  }
  watch.recs[watch.nrecs++] = {p, n};
}

void onFree(const volatile void* p) {
  if (!watch.on) return;
  for (std::size_t i = watch.nrecs; i-- > 0;) {
    if (watch.recs[i].p == p) {
      watch.live -= watch.recs[i].n;
      watch.recs[i] = watch.recs[--watch.nrecs];
      return;
    }
  }
}

// Serves bytes in pieces of at most `piece` bytes; with `failAtEnd` it answers an error instead
// of the end.
class pieceSource final : public tf::Source {
 public:
  pieceSource(std::string_view bytes, std::size_t piece, bool failAtEnd)
      : rest_(bytes), piece_(piece), failAtEnd_(failAtEnd) {}
  tf::ReadResult Read(std::span<std::uint8_t> buf) override {
    if (rest_.empty()) {
      if (failAtEnd_) return {0, skylark::base::Error("the source failed")};
      return {0, std::nullopt};
    }
    const std::size_t n = std::min({buf.size(), rest_.size(), piece_});
    std::memcpy(buf.data(), rest_.data(), n);
    rest_.remove_prefix(n);
    return {n, std::nullopt};
  }

 private:
  std::string_view rest_;
  std::size_t piece_;
  bool failAtEnd_;
};

// The first bytes of the one gzip stream in gz, decompressed with zlib directly.
std::string inflatePrefix(std::string_view gz, std::size_t want) {
  std::string out(want, '\0');
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = static_cast<uInt>(gz.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(want);
  while (z.avail_out > 0) {
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK) break;
  }
  out.resize(want - z.avail_out);
  inflateEnd(&z);
  return out;
}

std::uint32_t le32(std::string_view s, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data() + at);
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// What a header allows: the number of cells when magic, version and the cell limit pass.
struct header {
  bool passes = false;
  std::uint32_t width = 0, height = 0;
  std::uint64_t cells = 0;
  std::size_t nameLen = 0;
};

header readHeader(std::string_view content) {
  header h;
  if (content.size() < tf::headerBytes || content.substr(0, 6) != "P2TERR" ||
      content[6] != tf::formatVersion) {
    return h;
  }
  h.width = le32(content, 8);
  h.height = le32(content, 12);
  h.cells = std::uint64_t(h.width) * h.height;
  h.nameLen = static_cast<unsigned char>(content[16]) | static_cast<unsigned char>(content[17]) << 8;
  h.passes = h.width > 0 && h.height > 0 && h.cells <= tf::maxCells;
  return h;
}

// Serves the content of a width x height fixture whose cells are all 1, making the cells as
// they are read.
class gridSource final : public tf::Source {
 public:
  gridSource(std::uint32_t width, std::uint32_t height) {
    head_ = std::string("P2TERR\x01\x00", 8);
    for (std::uint32_t v : {width, height}) {
      for (int i = 0; i < 4; ++i) head_.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    }
    head_ += std::string("\x04\x00", 2) + "big!";
    cellsLeft_ = std::uint64_t(width) * height;
  }
  tf::ReadResult Read(std::span<std::uint8_t> buf) override {
    if (at_ < head_.size()) {
      const std::size_t n = std::min(buf.size(), head_.size() - at_);
      std::memcpy(buf.data(), head_.data() + at_, n);
      at_ += n;
      return {n, std::nullopt};
    }
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), cellsLeft_));
    std::memset(buf.data(), 1, n);
    cellsLeft_ -= n;
    return {n, std::nullopt};
  }

 private:
  std::string head_;
  std::size_t at_ = 0;
  std::uint64_t cellsLeft_ = 0;
};

// The grids at the cell limit: the largest is read with one allocation of exactly its cells, and
// one more cell is refused with no large allocation at all.
void checkLargest() {
  struct grid {
    std::uint32_t width, height;
    bool fits;
  };
  for (const grid g : {grid{8192, 8192, true}, grid{65536, 1024, true}, grid{8193, 8192, false},
                       grid{0xFFFFFFFF, 0xFFFFFFFF, false}}) {
    gridSource src(g.width, g.height);
    watch.start();
    const tf::Loaded got = tf::ReadDecompressed(src);
    watch.on = false;
    const std::uint64_t cells = std::uint64_t(g.width) * g.height;
    if (g.fits) {
      LARK_CHECK(!got.err && got.grid->Data.size() == cells && watch.bigCount == 1 &&
                     watch.bigSize == cells && watch.peak <= fixedLimit + cells,
                 "%ux%u: %s, %zu large allocations", g.width, g.height,
                 got.err ? got.err->msg.c_str() : "read", watch.bigCount);
    } else {
      LARK_CHECK(got.err && watch.bigCount == 0 && watch.peak <= fixedLimit,
                 "%ux%u was not refused before allocating", g.width, g.height);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
  checkLargest();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int mode = data[0] & 3;
  const bool pieces = data[0] & 4;
  const std::size_t piece = 1 + (data[0] >> 3);
  const std::uint8_t param = data[1];
  const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

  std::string bytes(input);  // what the source serves
  if (mode >= 2) bytes = tf::Gzip(input, 1);
  if (mode == 3 && !bytes.empty()) {
    const std::size_t at = param * bytes.size() / 256;
    if (param & 1) {
      bytes.resize(at);
    } else {
      bytes[at] = static_cast<char>(bytes[at] ^ (1 << (param >> 1 & 7)));
    }
  }
  const std::string content = mode == 1 || mode == 2 ? std::string(input)
                                                     : inflatePrefix(bytes, tf::headerBytes);
  const header h = readHeader(content);
  if (h.passes && h.cells > fuzzedCells) return -1;  // left to checkLargest; kept out of the corpus
  const bool failAtEnd = pieces && (param & 1);

  pieceSource src(bytes, pieces ? piece : bytes.size() + 1, failAtEnd);
  watch.start();
  tf::Loaded got;
  if (mode == 1) {
    got = tf::ReadDecompressed(src);
  } else {
    got = tf::Read(src);
  }
  watch.on = false;

  const std::size_t cellsAllowed = h.passes ? h.cells : 0;
  LARK_CHECK(!watch.overflow, "more than %zu allocations alive at once", allocWatch::maxRecs);
  LARK_CHECK(watch.bigCount <= 1, "%zu large allocations", watch.bigCount);
  if (watch.bigCount == 1) {
    LARK_CHECK(h.passes && watch.bigSize == h.cells,
               "a %zu-byte allocation for a header that allows %llu cells", watch.bigSize,
               static_cast<unsigned long long>(cellsAllowed));
  }
  LARK_CHECK(watch.peak <= fixedLimit + cellsAllowed,
             "%zu bytes held at once for a header that allows %llu cells", watch.peak,
             static_cast<unsigned long long>(cellsAllowed));

  LARK_CHECK(got.err.has_value() != (got.grid != nullptr), "both or neither of grid and error");
  if (got.grid) {
    LARK_CHECK(h.passes, "a grid from a header that does not pass");
    LARK_CHECK(got.grid->Width == h.width && got.grid->Height == h.height &&
                   got.grid->Data.size() == h.cells && got.name.size() == h.nameLen &&
                   got.grid->Addr == 0,
               "the grid differs from its header");
  }
  if (mode == 1 || mode == 2) {
    const bool wellFormed = h.passes && content.size() == tf::headerBytes + h.nameLen + h.cells;
    LARK_CHECK((got.grid != nullptr) == (wellFormed && !failAtEnd), "%s content was %s: %s",
               wellFormed ? "well-formed" : "ill-formed", got.grid ? "accepted" : "refused",
               got.err ? got.err->msg.c_str() : "");
    if (got.grid) {
      LARK_CHECK(got.name == content.substr(tf::headerBytes, h.nameLen), "the name differs");
      const std::string_view cells(reinterpret_cast<const char*>(got.grid->Data.data()),
                                   got.grid->Data.size());
      LARK_CHECK(cells == std::string_view(content).substr(tf::headerBytes + h.nameLen),
                 "the cells differ");
    }
  }
  return 0;
}
