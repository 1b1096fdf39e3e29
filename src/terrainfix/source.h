// Byte sources the fixture reader pulls from: a file, bytes in memory, or a decompressor over
// either one. The reader sees only this interface, so a test or a fuzzer can hand it any stream,
// compressed or already decompressed.
//
// Contract of Source::Read: it fills a prefix of `buf` (buf is never empty) and returns how many
// bytes it wrote. A count above 0 comes without an error; 0 with no error is the end of the
// source; 0 with an error is a failure. Once a source has reported its end or a failure it keeps
// reporting the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/error.h"

namespace skylark::terrainfix {

struct ReadResult {
  std::size_t n = 0;
  base::MaybeError err;
};

class Source {
 public:
  virtual ~Source() = default;
  virtual ReadResult Read(std::span<std::uint8_t> buf) = 0;
};

// Serves bytes held in memory; the bytes must outlive the source.
class BytesSource final : public Source {
 public:
  explicit BytesSource(std::string_view bytes) : rest_(bytes) {}
  ReadResult Read(std::span<std::uint8_t> buf) override;

 private:
  std::string_view rest_;
};

// The end-of-data errors: "EOF" when a read found nothing at all, "unexpected EOF" when the data
// ended part-way through what was needed.
base::Error EndOfData();
base::Error UnexpectedEnd();

// Reads exactly buf.size() bytes. Fails with EndOfData when the source ended before the first
// byte, UnexpectedEnd when it ended after some, or the source's own error.
base::MaybeError ReadFull(Source& src, std::span<std::uint8_t> buf);

}  // namespace skylark::terrainfix
