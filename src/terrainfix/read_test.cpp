#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/records.h"
#include "terrainfix/gzip.h"
#include "terrainfix/terrainfix.h"
#include "terrainfix/test_bytes.h"

namespace skylark::terrainfix {
namespace {

using testing::Content;
using testing::Header;

// Hands out its bytes one at a time, so that every refill and every header field of the gzip
// layer is crossed at a chunk boundary.
class OneByteSource final : public Source {
 public:
  explicit OneByteSource(std::string_view bytes) : inner_(bytes) {}
  ReadResult Read(std::span<std::uint8_t> buf) override { return inner_.Read(buf.first(1)); }

 private:
  BytesSource inner_;
};

// Serves `bytes`, then fails.
class FailingSource final : public Source {
 public:
  explicit FailingSource(std::string_view bytes) : inner_(bytes) {}
  ReadResult Read(std::span<std::uint8_t> buf) override {
    ReadResult r = inner_.Read(buf);
    if (r.n == 0) return {0, base::Error("read f: Input/output error")};
    return r;
  }

 private:
  BytesSource inner_;
};

std::string with(std::string s, std::size_t at, char byte) {
  s[at] = byte;
  return s;
}

std::string cut(std::string s, std::size_t drop) {
  s.resize(s.size() - drop);
  return s;
}

// The 4 x 4 fixture G1 followed, inside its one gzip stream, by `zeros` zero bytes.
std::string withTail(std::uint64_t zeros) {
  GzipWriter w(1);
  w.Write(Content({}, 16));
  const std::string mib(1 << 20, '\0');
  for (; zeros >= mib.size(); zeros -= mib.size()) w.Write(mib);
  w.Write(std::string_view(mib).substr(0, zeros));
  return w.Finish();
}

struct Refusal {
  const char* what;
  std::string file;
  std::string want;
};

std::vector<Refusal> refusals() {
  const std::string good = Gzip(Content({}, 16));  // G1, 4 x 4
  const std::string emptyMember = Gzip("");
  Header big;
  big.width = 64;
  big.height = 64;
  // Stored without compression, so that cutting the file in half cuts the cells in half.
  const std::string stored = Gzip(Content(big, 4096), 0);
  const std::string pastBound = withTail(maxTailBytes + 1);
  return {
      {"empty file", "", "not a gzip stream: EOF"},
      {"not gzip", "hello, world", "not a gzip stream: incorrect header check"},
      {"zlib framing", "\x78\x9c\x03\x00\x00\x00\x00\x01", "not a gzip stream: incorrect header check"},
      {"gzip header cut short", good.substr(0, 5), "not a gzip stream: unexpected EOF"},
      {"unknown method", with(good, 2, 7), "not a gzip stream: unknown compression method"},
      {"reserved flags", with(good, 3, '\xE0'), "not a gzip stream: unknown header flags set"},
      {"nothing after the gzip header", good.substr(0, 10),
       "header is short (18 bytes expected): unexpected EOF"},
      {"bad block type", with(good, 10, 7), "header is short (18 bytes expected): invalid block type"},
      {"empty content", Gzip(""), "header is short (18 bytes expected): EOF"},
      {"short header", Gzip("P2TERR\x01"), "header is short (18 bytes expected): unexpected EOF"},
      {"wrong magic", Gzip(Content({.magic = "P2TERX"}, 16)),
       R"(not a terrain fixture: magic is "P2TERX", want "P2TERR")"},
      {"binary magic", Gzip(Content({.magic = std::string_view("\x1f\x8b\0\xff\n!", 6)}, 16)),
       R"(not a terrain fixture: magic is "\x1f\x8b\x00\xff\n!", want "P2TERR")"},
      {"version 2", Gzip(Content({.version = 2}, 16)),
       "fixture is format version 2, and this build reads version 1"},
      {"version 0", Gzip(Content({.version = 0}, 16)),
       "fixture is format version 0, and this build reads version 1"},
      {"zero width", Gzip(Content({.width = 0, .height = 5}, 0)),
       "fixture claims 0x5, which is not a grid"},
      {"zero height", Gzip(Content({.width = 5, .height = 0}, 0)),
       "fixture claims 5x0, which is not a grid"},
      // The limit comes before the name and the cells: neither is there.
      {"one column too many", Gzip(Header{.width = 8193, .height = 8192, .name = ""}.Bytes()),
       "fixture claims 8193x8192 = 67117056 cells, above the 67108864 limit"},
      {"a product that wraps in 32 bits", Gzip(Header{.width = 65536, .height = 65536}.Bytes()),
       "fixture claims 65536x65536 = 4294967296 cells, above the 67108864 limit"},
      {"largest header", Gzip(Header{.width = 0xFFFFFFFF, .height = 0xFFFFFFFF}.Bytes()),
       "fixture claims 4294967295x4294967295 = 18446744065119617025 cells, above the 67108864 "
       "limit"},
      {"name cut short", Gzip(Header{.nameLen = 5}.Bytes()),
       "name is short (5 bytes expected): unexpected EOF"},
      {"no name at all", Gzip(Header{.name = "", .nameLen = 300}.Bytes()),
       "name is short (300 bytes expected): EOF"},
      {"no cells", Gzip(Content({}, 0)), "G1 is truncated: 16 cells expected: EOF"},
      {"cells cut short", Gzip(Content({}, 10)),
       "G1 is truncated: 16 cells expected: unexpected EOF"},
      {"file cut inside the cells", stored.substr(0, stored.size() / 2),
       "G1 is truncated: 4096 cells expected: unexpected EOF"},
      {"trailer missing", cut(good, 8), "G1 is corrupt: unexpected EOF"},
      {"trailer cut short", cut(good, 3), "G1 is corrupt: unexpected EOF"},
      // The checksum fault arrives with the last cells; it must not read as a short read.
      {"bad checksum", with(good, good.size() - 8, good[good.size() - 8] ^ 1),
       "G1 is corrupt: incorrect data check"},
      {"bad length", with(good, good.size() - 4, good[good.size() - 4] ^ 1),
       "G1 is corrupt: incorrect length check"},
      {"bad checksum of a large grid", with(stored, stored.size() - 5, stored[stored.size() - 5] ^ 1),
       "G1 is corrupt: incorrect data check"},
      {"one byte after the cells", Gzip(Content({}, 17)),
       "G1 has 1 bytes after the 16 cells it declares"},
      {"many bytes after the cells", Gzip(Content({}, 16 + 100000)),
       "G1 has 100000 bytes after the 16 cells it declares"},
      {"a tail of exactly the counted bound", withTail(maxTailBytes),
       "G1 has 67108864 bytes after the 16 cells it declares"},
      {"a tail one byte past the bound", pastBound,
       "G1 has more than 67108864 bytes after the 16 cells it declares"},
      // Past the bound the trailer is never reached: the tail's length is the refusal.
      {"a checksum fault past the bound", with(pastBound, pastBound.size() - 8,
                                                 pastBound[pastBound.size() - 8] ^ 1),
       "G1 has more than 67108864 bytes after the 16 cells it declares"},
      {"a checksum fault wins over extra bytes",
       [] {
         std::string s = Gzip(Content({}, 20));
         return with(s, s.size() - 8, s[s.size() - 8] ^ 1);
       }(),
       "G1 is corrupt: incorrect data check"},
      // The file is one gzip stream: whatever follows it is refused, even an empty second member.
      {"padding after the stream", good + std::string(1, '\0'),
       "G1 is corrupt: 1 bytes follow the end of the gzip stream"},
      {"an empty second member", good + emptyMember,
       "G1 is corrupt: " + std::to_string(emptyMember.size()) +
           " bytes follow the end of the gzip stream"},
      {"a second fixture", good + good,
       "G1 is corrupt: " + std::to_string(good.size()) + " bytes follow the end of the gzip stream"},
  };
}

TEST(Read, RefusesWithTheFirstFault) {
  for (const Refusal& c : refusals()) {
    SCOPED_TRACE(c.what);
    std::vector<std::function<Loaded()>> ways = {
        [&] { return Read(c.file); },
        [&] {
          OneByteSource src(c.file);
          return Read(src);
        },
    };
    for (const auto& read : ways) {
      Loaded l = read();
      ASSERT_TRUE(l.err);
      EXPECT_EQ(l.err->msg, c.want);
      EXPECT_EQ(l.name, "");
      EXPECT_EQ(l.grid, nullptr);
    }
  }
}

TEST(Read, KeepsTheCauseAttached) {
  std::string good = Gzip(Content({}, 16));
  Loaded l = Read(with(good, good.size() - 8, good[good.size() - 8] ^ 1));
  ASSERT_TRUE(l.err);
  ASSERT_TRUE(l.err->cause);
  EXPECT_EQ(l.err->cause->msg, "incorrect data check");

  l = Read("");
  ASSERT_TRUE(l.err && l.err->cause);
  EXPECT_EQ(l.err->cause->msg, "EOF");
}

TEST(Read, PassesOnTheSourcesError) {
  std::string good = Gzip(Content({}, 16));
  struct {
    std::size_t keep;
    const char* want;
  } cases[] = {
      {0, "not a gzip stream: read f: Input/output error"},
      {12, "header is short (18 bytes expected): read f: Input/output error"},
      {good.size() - 8, "G1 is corrupt: read f: Input/output error"},
  };
  for (const auto& c : cases) {
    FailingSource src(std::string_view(good).substr(0, c.keep));
    Loaded l = Read(src);
    ASSERT_TRUE(l.err) << c.keep;
    EXPECT_EQ(l.err->msg, c.want);
  }
}

TEST(Read, ReturnsTheGrid) {
  struct {
    Header h;
    std::size_t cells;
  } cases[] = {
      {{}, 16},
      {{.width = 1, .height = 1, .name = ""}, 1},
      {{.width = 7, .height = 3, .name = "C_G1_town"}, 21},
      {{.width = 300, .height = 2, .name = std::string_view("z\0ne", 4)}, 600},
  };
  for (const auto& c : cases) {
    const std::string content = Content(c.h, c.cells);
    for (int level : {0, 9}) {
      Loaded l = Read(Gzip(content, level));
      ASSERT_FALSE(l.err) << l.err->msg;
      EXPECT_EQ(l.name, c.h.name);
      ASSERT_NE(l.grid, nullptr);
      EXPECT_EQ(l.grid->Addr, 0u);
      EXPECT_EQ(l.grid->Width, c.h.width);
      EXPECT_EQ(l.grid->Height, c.h.height);
      EXPECT_EQ(std::string(l.grid->Data.begin(), l.grid->Data.end()),
                content.substr(content.size() - c.cells));
    }
  }
}

TEST(Read, TheLargestGridIsAccepted) {
  GzipWriter w(1);
  w.Write(Header{.width = 8192, .height = 8192, .name = "max"}.Bytes());
  const std::string mib(1 << 20, '\0');
  for (int i = 0; i < 64; ++i) w.Write(mib);
  Loaded l = Read(w.Finish());
  ASSERT_FALSE(l.err) << l.err->msg;
  EXPECT_EQ(l.grid->Width, 8192);
  EXPECT_EQ(l.grid->Height, 8192);
  EXPECT_EQ(l.grid->Data.size(), maxCells);
}

// A small file that inflates to a quarter of a gigabyte after its cells: the extra bytes are
// counted through a fixed buffer, and only up to the bound.
TEST(Read, CountsAnInflatingTailWithoutKeepingIt) {
  GzipWriter w(1);
  w.Write(Content({.width = 2, .height = 2}, 4));
  const std::string mib(1 << 20, '\0');
  for (int i = 0; i < 256; ++i) w.Write(mib);
  const std::string file = w.Finish();
  EXPECT_LT(file.size(), 2u << 20);  // over a hundred times smaller than what it inflates to
  Loaded l = Read(file);
  ASSERT_TRUE(l.err);
  EXPECT_EQ(l.err->msg, "G1 has more than 67108864 bytes after the 4 cells it declares");
}

// Serves a fixture's content and then zeros without end, counting what it handed out.
class EndlessTail final : public Source {
 public:
  explicit EndlessTail(std::string_view content) : content_(content) {}
  ReadResult Read(std::span<std::uint8_t> buf) override {
    std::size_t n = 0;
    if (served_ < content_.size()) {
      n = std::min(buf.size(), content_.size() - static_cast<std::size_t>(served_));
      std::copy_n(content_.data() + served_, n, buf.data());
    } else {
      n = buf.size();
      std::fill_n(buf.data(), n, 0);
    }
    served_ += n;
    return {n, std::nullopt};
  }
  std::uint64_t served() const { return served_; }

 private:
  std::string_view content_;
  std::uint64_t served_ = 0;
};

// A tail that never ends is refused once the bound is passed, having pulled one byte past it.
TEST(ReadDecompressed, StopsCountingATailAtTheBound) {
  const std::string content = Content({}, 16);
  EndlessTail src(content);
  Loaded l = ReadDecompressed(src);
  ASSERT_TRUE(l.err);
  EXPECT_EQ(l.err->msg, "G1 has more than 67108864 bytes after the 16 cells it declares");
  EXPECT_GT(src.served(), content.size() + maxTailBytes);
  EXPECT_LE(src.served(), content.size() + maxTailBytes + 1);
}

TEST(ReadDecompressed, ReadsContentWithoutTheGzipLayer) {
  const std::string content = Content({}, 16);
  BytesSource src(content);
  Loaded l = ReadDecompressed(src);
  ASSERT_FALSE(l.err) << l.err->msg;
  EXPECT_EQ(l.name, "G1");
  EXPECT_EQ(l.grid->Data.size(), 16u);

  const std::string longer = content + "x";
  BytesSource longerSrc(longer);
  l = ReadDecompressed(longerSrc);
  ASSERT_TRUE(l.err);
  EXPECT_EQ(l.err->msg, "G1 has 1 bytes after the 16 cells it declares");
}

TEST(Encode, WritesWhatReadReads) {
  game::Terrain t;
  t.Width = 3;
  t.Height = 2;
  t.Data = {0, 1, 2, 3, 4, 5};
  std::string content;
  ASSERT_FALSE(Encode("zone", t, content));
  EXPECT_EQ(content, Content({.width = 3, .height = 2, .name = "zone"}, 6));

  struct {
    std::string name;
    std::int64_t w, h;
    std::size_t cells;
    const char* want;
  } bad[] = {
      {std::string(256, 'n'), 1, 1, 1, "above the 255 limit"},
      {"z", 0, 1, 1, "0x1 is not a grid"},
      {"z", 8193, 8192, 0, "8193x8192 = 67117056 cells, above the 67108864 limit"},
      {"z", 2, 2, 3, "2x2 grid holds 3 cells"},
  };
  for (const auto& c : bad) {
    game::Terrain g;
    g.Width = c.w;
    g.Height = c.h;
    g.Data.assign(c.cells, 1);
    auto err = Encode(c.name, g, content);
    ASSERT_TRUE(err) << c.want;
    EXPECT_NE(err->msg.find(c.want), std::string::npos) << err->msg;
  }
}

}  // namespace
}  // namespace skylark::terrainfix
