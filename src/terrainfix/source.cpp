#include "terrainfix/source.h"

#include <algorithm>
#include <cstring>

namespace skylark::terrainfix {

ReadResult BytesSource::Read(std::span<std::uint8_t> buf) {
  std::size_t n = std::min(buf.size(), rest_.size());
  std::memcpy(buf.data(), rest_.data(), n);
  rest_.remove_prefix(n);
  return {n, std::nullopt};
}

base::Error EndOfData() { return base::Error("EOF"); }
base::Error UnexpectedEnd() { return base::Error("unexpected EOF"); }

base::MaybeError ReadFull(Source& src, std::span<std::uint8_t> buf) {
  std::size_t got = 0;
  while (got < buf.size()) {
    ReadResult r = src.Read(buf.subspan(got));
    if (r.err) return r.err;
    if (r.n == 0) return got == 0 ? EndOfData() : UnexpectedEnd();
    got += r.n;
  }
  return std::nullopt;
}

}  // namespace skylark::terrainfix
