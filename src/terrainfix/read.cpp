#include <algorithm>
#include <array>
#include <string_view>

#include "base/format.h"
#include "terrainfix/gzip.h"
#include "terrainfix/terrainfix.h"

namespace skylark::terrainfix {

namespace {

constexpr std::string_view magic = "P2TERR";

Loaded failed(base::Error e) {
  Loaded l;
  l.err = std::move(e);
  return l;
}

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

std::uint16_t le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void putLE(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

Loaded Read(Source& compressed) {
  auto [gz, err] = GzipReader::Open(compressed);
  if (err) return failed(base::MakeError("not a gzip stream: %w", *err));
  return ReadDecompressed(*gz);
}

Loaded Read(std::string_view compressed) {
  BytesSource src(compressed);
  return Read(src);
}

Loaded ReadDecompressed(Source& in) {
  std::array<std::uint8_t, headerBytes> h;
  if (auto e = ReadFull(in, h)) {
    return failed(base::MakeError("header is short (%d bytes expected): %w", headerBytes, *e));
  }
  std::string_view got(reinterpret_cast<const char*>(h.data()), magic.size());
  if (got != magic) {
    return failed(base::MakeError("not a terrain fixture: magic is %q, want %q", got, magic));
  }
  if (h[6] != formatVersion) {
    return failed(base::MakeError("fixture is format version %d, and this build reads version %d",
                                  h[6], formatVersion));
  }
  const std::uint32_t width = le32(&h[8]), height = le32(&h[12]);
  if (width == 0 || height == 0) {
    return failed(base::MakeError("fixture claims %dx%d, which is not a grid", width, height));
  }
  const std::uint64_t cells = std::uint64_t(width) * height;
  if (cells > maxCells) {
    return failed(base::MakeError("fixture claims %dx%d = %d cells, above the %d limit", width,
                                  height, cells, maxCells));
  }

  const std::uint16_t nameLen = le16(&h[16]);
  std::string name(nameLen, '\0');
  if (auto e = ReadFull(in, std::span(reinterpret_cast<std::uint8_t*>(name.data()), nameLen))) {
    return failed(base::MakeError("name is short (%d bytes expected): %w", nameLen, *e));
  }

  auto grid = std::make_shared<game::Terrain>();
  grid->Width = width;
  grid->Height = height;
  grid->Data.resize(cells);  // the one allocation of cells, at most maxCells bytes
  if (auto e = ReadFull(in, grid->Data)) {
    return failed(base::MakeError("%s is truncated: %d cells expected: %w", name, cells, *e));
  }

  // The rest must be empty. Up to maxTailBytes it is read to its end, so that a fault in the
  // stream's tail (its checksum) is found and the extra bytes are counted exactly; they pass
  // through a small buffer, never kept. Past that the count stops: a small file can inflate to
  // gigabytes of tail, and counting them all would cost minutes to say no more than this.
  std::array<std::uint8_t, 64 * 1024> scratch;
  std::uint64_t extra = 0;
  while (extra <= maxTailBytes) {
    // Never asks for more than one byte past the bound, so the tail inflates no further.
    const std::uint64_t room = maxTailBytes - extra + 1;
    ReadResult r = in.Read(std::span(scratch).first(std::min<std::uint64_t>(scratch.size(), room)));
    if (r.err) return failed(base::MakeError("%s is corrupt: %w", name, *r.err));
    if (r.n == 0) break;
    extra += r.n;
  }
  if (extra > maxTailBytes) {
    return failed(base::MakeError("%s has more than %d bytes after the %d cells it declares", name,
                                  maxTailBytes, cells));
  }
  if (extra > 0) {
    return failed(base::MakeError("%s has %d bytes after the %d cells it declares", name, extra,
                                  cells));
  }

  Loaded l;
  l.name = std::move(name);
  l.grid = std::move(grid);
  return l;
}

base::MaybeError Encode(std::string_view name, const game::Terrain& grid, std::string& content) {
  if (name.size() > maxName) {
    return base::MakeError("name %q is %d bytes, above the %d limit", name, name.size(), maxName);
  }
  if (grid.Width <= 0 || grid.Height <= 0 || grid.Width > UINT32_MAX || grid.Height > UINT32_MAX) {
    return base::MakeError("%dx%d is not a grid", grid.Width, grid.Height);
  }
  const std::uint64_t cells = std::uint64_t(grid.Width) * std::uint64_t(grid.Height);
  if (cells > maxCells) {
    return base::MakeError("%dx%d = %d cells, above the %d limit", grid.Width, grid.Height, cells,
                           maxCells);
  }
  if (grid.Data.size() != cells) {
    return base::MakeError("%dx%d grid holds %d cells", grid.Width, grid.Height, grid.Data.size());
  }
  content.clear();
  content.reserve(headerBytes + name.size() + cells);
  content.append(magic);
  content.push_back(static_cast<char>(formatVersion));
  content.push_back(0);
  putLE(content, std::uint64_t(grid.Width), 4);
  putLE(content, std::uint64_t(grid.Height), 4);
  putLE(content, name.size(), 2);
  content.append(name);
  content.append(reinterpret_cast<const char*>(grid.Data.data()), grid.Data.size());
  return std::nullopt;
}

}  // namespace skylark::terrainfix
