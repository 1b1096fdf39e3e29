#include "terrainfix/gzip.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "base/format.h"

namespace skylark::terrainfix {

namespace {

// 15 window bits, plus 16: gzip framing only (no zlib or raw deflate streams).
constexpr int gzipWindow = 15 + 16;

// zlib's reason for a failed call: its message when it set one, else the text of the code.
base::Error zlibError(const z_stream& z, int rc) {
  return base::Error(z.msg != nullptr ? z.msg : zError(rc));
}

}  // namespace

GzipReader::GzipReader(Source& src) : src_(src), in_(new std::uint8_t[inBytes]) {}

GzipReader::~GzipReader() {
  if (live_) inflateEnd(&z_);
}

std::pair<std::unique_ptr<GzipReader>, base::MaybeError> GzipReader::Open(Source& compressed) {
  std::unique_ptr<GzipReader> r(new GzipReader(compressed));
  z_stream& z = r->z_;
  int rc = inflateInit2(&z, gzipWindow);
  if (rc != Z_OK) return {nullptr, zlibError(z, rc)};
  r->live_ = true;
  // Ask zlib to keep the header's fields out of our memory; we only want its `done` mark.
  rc = inflateGetHeader(&z, &r->head_);
  if (rc != Z_OK) return {nullptr, zlibError(z, rc)};

  // zlib reads the header inside inflate; Z_BLOCK stops it right after the header, before the
  // first block, so a bad header is reported here and not at the first read of the content.
  // No output space is needed for that.
  std::uint8_t none = 0;
  while (r->head_.done != 1) {
    if (!r->refill()) {
      if (r->failure_) return {nullptr, r->failure_};
      return {nullptr, r->srcBytes_ == 0 ? EndOfData() : UnexpectedEnd()};
    }
    z.next_out = &none;
    z.avail_out = 0;
    rc = inflate(&z, Z_BLOCK);
    if (rc != Z_OK) return {nullptr, zlibError(z, rc)};
  }
  return {std::move(r), std::nullopt};
}

bool GzipReader::refill() {
  if (z_.avail_in > 0) return true;
  if (srcEnded_) return false;
  ReadResult got = src_.Read(std::span(in_.get(), inBytes));
  if (got.err) {
    fail(*got.err);
    srcEnded_ = true;
    return false;
  }
  if (got.n == 0) {
    srcEnded_ = true;
    return false;
  }
  srcBytes_ += got.n;
  z_.next_in = in_.get();
  z_.avail_in = static_cast<uInt>(got.n);
  return true;
}

void GzipReader::fail(base::Error e) {
  if (!finished_) failure_ = std::move(e);
  finished_ = true;
}

void GzipReader::checkNothingFollows() {
  // Counted through the input buffer, never kept: the source bounds how long this can take.
  std::uint64_t extra = z_.avail_in;
  z_.avail_in = 0;
  while (!srcEnded_) {
    ReadResult got = src_.Read(std::span(in_.get(), inBytes));
    if (got.err) {
      fail(*got.err);
      return;
    }
    if (got.n == 0) break;
    extra += got.n;
  }
  srcEnded_ = true;
  if (extra > 0) {
    fail(base::MakeError("%d bytes follow the end of the gzip stream", extra));
    return;
  }
  finished_ = true;
}

ReadResult GzipReader::Read(std::span<std::uint8_t> buf) {
  z_.next_out = buf.data();
  z_.avail_out = static_cast<uInt>(std::min<std::size_t>(buf.size(), 1u << 30));
  const uInt want = z_.avail_out;
  while (!finished_ && z_.avail_out > 0) {
    if (!refill()) {
      fail(UnexpectedEnd());  // the source ended inside the compressed data or its trailer
      break;
    }
    int rc = inflate(&z_, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      checkNothingFollows();
      break;
    }
    // With input waiting and room to write, zlib always makes progress or reports a fault;
    // Z_BUF_ERROR would mean neither, so it is a fault too.
    if (rc != Z_OK) fail(zlibError(z_, rc));
  }
  std::size_t n = want - z_.avail_out;
  if (n > 0) return {n, std::nullopt};
  return {0, failure_};
}

GzipWriter::GzipWriter(int level) {
  int rc = deflateInit2(&z_, level, Z_DEFLATED, gzipWindow, 9, Z_DEFAULT_STRATEGY);
  if (rc == Z_MEM_ERROR) throw std::bad_alloc();
  if (rc != Z_OK) throw std::invalid_argument(base::Sprintf("gzip level %d: %s", level, zError(rc)));
}

GzipWriter::~GzipWriter() { deflateEnd(&z_); }

void GzipWriter::run(int flush) {
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    z_.next_out = chunk;
    z_.avail_out = sizeof chunk;
    int rc = deflate(&z_, flush);
    out_.append(reinterpret_cast<const char*>(chunk), sizeof chunk - z_.avail_out);
    // Finishing is done once zlib says the stream ended; otherwise once output space was left
    // over, which means all input was taken.
    if (flush == Z_FINISH ? rc == Z_STREAM_END : z_.avail_out != 0) break;
  }
}

void GzipWriter::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    uInt n = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z_.avail_in = n;
    run(Z_NO_FLUSH);
    bytes.remove_prefix(n);
  }
}

std::string GzipWriter::Finish() {
  z_.next_in = nullptr;
  z_.avail_in = 0;
  run(Z_FINISH);
  return std::move(out_);
}

std::string Gzip(std::string_view content, int level) {
  GzipWriter w(level);
  w.Write(content);
  return w.Finish();
}

}  // namespace skylark::terrainfix
