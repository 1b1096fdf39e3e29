#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/format.h"
#include "terrainfix/terrainfix.h"

namespace skylark::terrainfix {

namespace {

std::string reason(int err) { return std::system_category().message(err); }

// What a file that is not a regular one is, for the refusal.
const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "of an unknown kind";
}

// An open file descriptor read as a Source; it never reads more than maxFileBytes, so a file
// that grows while it is read cannot keep the reader busy.
class FileSource final : public Source {
 public:
  FileSource(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~FileSource() override { ::close(fd_); }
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
  // O_NONBLOCK so that opening a named pipe with no writer returns at once instead of waiting
  // for one; the file is refused below unless it is a regular file, where the flag changes
  // nothing.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    l.err = base::MakeError("open %s: %s", path, reason(errno));
    return l;
  }
  FileSource file(fd, path);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    l.err = base::MakeError("stat %s: %s", path, reason(errno));
    return l;
  }
  if (!S_ISREG(st.st_mode)) {
    l.err = base::MakeError("%s is %s, not a regular file", path, kindOf(st.st_mode));
    return l;
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxFileBytes) {
    l.err = base::MakeError("%s is %d bytes, above the %d-byte limit of a fixture file", path,
                            st.st_size, maxFileBytes);
    return l;
  }
  l = Read(file);
  if (l.err) l.err = base::MakeError("%s: %w", path, *l.err);
  return l;
}

}  // namespace skylark::terrainfix
