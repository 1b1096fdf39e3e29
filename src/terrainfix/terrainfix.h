// Terrain fixtures: zone walkability grids a plugin's terrain functions can be run against
// offline, read from a built-in fixture or from a .terrain.gz file.
//
// A fixture file is one gzip stream whose content is, in order:
//   offset 0   6 bytes   magic "P2TERR"
//          6   1 byte    format version, 1 (formatVersion)
//          7   1 byte    reserved, written as 0 and not read
//          8   4 bytes   width, unsigned little-endian, not 0
//         12   4 bytes   height, unsigned little-endian, not 0
//         16   2 bytes   name length n, unsigned little-endian
//         18   n bytes   the zone's name
//     18 + n   width x height bytes: the cells, row by row
// and nothing after the cells. At most maxCells cells; names of at most maxName bytes (a limit of
// writers: the reader takes any length the header can state).
//
// Every operation answers a Loaded: the zone name and a fresh grid (Addr 0), or an error and
// neither. Read's errors, in the order it checks:
//   "not a gzip stream: %w"
//   "header is short (18 bytes expected): %w"
//   "not a terrain fixture: magic is %q, want \"P2TERR\""
//   "fixture is format version %d, and this build reads version 1"
//   "fixture claims %dx%d, which is not a grid"
//   "fixture claims %dx%d = %d cells, above the 67108864 limit"
//   "name is short (%d bytes expected): %w"
//   "%s is truncated: %d cells expected: %w"
//   "%s is corrupt: %w"                          (the rest of the stream failed to read)
//   "%s has %d bytes after the %d cells it declares"              (at most maxTailBytes)
//   "%s has more than 67108864 bytes after the %d cells it declares"
// where %w is the cause, kept attached: the gzip layer's reason (see gzip.h), "EOF" or
// "unexpected EOF". The cell limit is checked before the name is read and before the one cell
// array is allocated, at its declared size. Bytes after the cells are counted, never kept, and
// only up to maxTailBytes: the reader inflates at most that much plus one byte past the cells,
// so a stream that inflates without end costs neither memory nor more than a moment. Within the
// bound the stream is read to its end, trailer included, so a corrupt tail is reported as
// corrupt; past it the checksum is never reached, and the tail's length is the refusal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "game/records.h"
#include "terrainfix/source.h"

namespace skylark::terrainfix {

inline constexpr int formatVersion = 1;
inline constexpr std::size_t headerBytes = 18;
inline constexpr std::uint64_t maxCells = 67108864;  // 8192 x 8192
inline constexpr std::size_t maxName = 255;
// The most bytes after the cells the reader inflates to count them (the cell limit's size).
inline constexpr std::uint64_t maxTailBytes = 64u << 20;
// The largest fixture file Load opens. The largest content the format allows, stored without
// compression, is under 68 MB with gzip's framing; the rest is room for gzip header fields.
inline constexpr std::uint64_t maxFileBytes = 80u << 20;

struct Loaded {
  std::string name;  // the fixture's zone name
  std::shared_ptr<const game::Terrain> grid;
  base::MaybeError err;
};

// Reads one fixture from a gzip stream.
Loaded Read(Source& compressed);
Loaded Read(std::string_view compressed);
// Reads one fixture from its already decompressed content: Read without the gzip layer (and so
// without its first error).
Loaded ReadDecompressed(Source& content);

// Reads the fixture file at `path`. Opening errors are "open PATH: reason" with the system's
// reason; a path that is not a regular file once links are followed (a folder, a FIFO, a
// device) is refused before anything is read, "PATH is a directory, not a regular file", and so
// is a file above maxFileBytes, "PATH is N bytes, above the 83886080-byte limit of a fixture
// file". Read's errors come as "PATH: " and the error.
Loaded Load(const std::string& path);

// The built-in fixture of that name. "no fixture named %q; have [large town]" for an unknown
// name; "fixture NAME: %w" when its embedded file does not read.
Loaded Embedded(const std::string& name);
// The built-in fixture names, sorted: [large town].
std::vector<std::string> Names();

// The fixture the --terrain flag names: a built-in name (exact, case matters), else a path when
// the text holds a "/" or a ".", else "%q is neither a built-in fixture (%v) nor a path".
Loaded loadTerrainFixture(const std::string& nameOrPath);

// The decompressed content of a fixture for `grid` named `name`. Fails for a name above maxName
// bytes, a grid without cells or above maxCells, or Data that does not hold Width x Height
// cells.
base::MaybeError Encode(std::string_view name, const game::Terrain& grid, std::string& content);

}  // namespace skylark::terrainfix

namespace skylark::embedded {
// The built-in fixture files, gzip-compressed as they are on disk.
std::string_view terrainTown();
std::string_view terrainLarge();
}  // namespace skylark::embedded
