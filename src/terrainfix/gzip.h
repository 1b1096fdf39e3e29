// The gzip layer of fixture files (RFC 1952, through zlib).
//
// GzipReader decompresses one gzip stream from a Source and is itself a Source of the
// decompressed bytes. It checks the trailer's CRC-32 and length, and it reads exactly one gzip
// stream: bytes after the end of the first stream (a second member, padding, garbage) are an
// error, "N bytes follow the end of the gzip stream", never silently skipped.
//
// Its errors are zlib's own reasons ("incorrect header check", "incorrect data check",
// "invalid block type", ...), EndOfData ("EOF") for a stream that held nothing at all and
// UnexpectedEnd ("unexpected EOF") for one that stopped part-way. Decompressed bytes that arrive
// in the same zlib call as a failure are delivered first; the failure is the next read's answer,
// so a reader that got everything it asked for sees the failure only when it reads on.
//
// GzipWriter compresses into a gzip stream held in memory, fed piece by piece.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <zlib.h>

#include "base/error.h"
#include "terrainfix/source.h"

namespace skylark::terrainfix {

class GzipReader final : public Source {
 public:
  // Reads the gzip header from `compressed` (which must outlive the reader). The error says why
  // the bytes are not a gzip stream: a bad header, or the end of the data before the header did.
  static std::pair<std::unique_ptr<GzipReader>, base::MaybeError> Open(Source& compressed);

  ~GzipReader() override;
  GzipReader(const GzipReader&) = delete;
  GzipReader& operator=(const GzipReader&) = delete;

  ReadResult Read(std::span<std::uint8_t> buf) override;

 private:
  explicit GzipReader(Source& src);
  // Makes sure input is waiting for zlib; false when the source has ended (or failed, which
  // sets the failure).
  bool refill();
  // After the end of the stream: whatever is left in the source is an error.
  void checkNothingFollows();
  void fail(base::Error e);

  static constexpr std::size_t inBytes = 64 * 1024;

  Source& src_;
  z_stream z_{};
  gz_header head_{};
  bool live_ = false;        // inflateInit2 succeeded
  bool srcEnded_ = false;    // the source reported its end
  bool finished_ = false;    // no more bytes will come: the end or `failure_`
  std::uint64_t srcBytes_ = 0;
  base::MaybeError failure_;
  std::unique_ptr<std::uint8_t[]> in_;
};

class GzipWriter {
 public:
  // level: zlib's 0 (store) to 9 (best); the gzip header carries no name and time 0.
  explicit GzipWriter(int level = Z_BEST_COMPRESSION);
  ~GzipWriter();
  GzipWriter(const GzipWriter&) = delete;
  GzipWriter& operator=(const GzipWriter&) = delete;

  void Write(std::string_view bytes);
  // Ends the stream and hands over the compressed bytes; the writer is spent afterwards.
  std::string Finish();

 private:
  void run(int flush);

  z_stream z_{};
  std::string out_;
};

// The whole of `content` as one gzip stream.
std::string Gzip(std::string_view content, int level = Z_BEST_COMPRESSION);

}  // namespace skylark::terrainfix
