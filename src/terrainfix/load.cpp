#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/file.h"
#include "base/format.h"
#include "terrainfix/terrainfix.h"

namespace skylark::terrainfix {

namespace {

std::string reason(int err) { return std::system_category().message(err); }

// An open file descriptor read as a Source; it never reads more than maxFileBytes, so a file
// that grows while it is read cannot keep the reader busy.
class FileSource final : public Source {
 public:
  FileSource(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  ReadResult Read(std::span<std::uint8_t> buf) override {
    if (failure_) return {0, failure_};
    for (;;) {
      ssize_t n = ::read(fd_, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failure_ = base::MakeError("read %s: %s", path_, reason(errno));
        return {0, failure_};
      }
      total_ += static_cast<std::uint64_t>(n);
      if (total_ > maxFileBytes) {
        failure_ = base::MakeError("the file grew past the %d-byte limit of a fixture file",
                                   maxFileBytes);
        return {0, failure_};
      }
      return {static_cast<std::size_t>(n), std::nullopt};
    }
  }

 private:
  int fd_;
  std::string path_;
  std::uint64_t total_ = 0;
  base::MaybeError failure_;
};

}  // namespace

Loaded Load(const std::string& path) {
  Loaded l;
  base::RegularFile f;
  if (base::MaybeError e = f.Open(path, path)) {
    l.err = e;
    return l;
  }
  if (f.size() > maxFileBytes) {
    l.err = base::MakeError("%s is %d bytes, above the %d-byte limit of a fixture file", path,
                            f.size(), maxFileBytes);
    return l;
  }
  FileSource file(f.fd(), path);
  l = Read(file);
  if (l.err) l.err = base::MakeError("%s: %w", path, *l.err);
  return l;
}

}  // namespace skylark::terrainfix
