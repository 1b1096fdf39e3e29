#include "base/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/format.h"

namespace skylark::base {

namespace {

std::string reason(int err) { return std::system_category().message(err); }

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "of an unknown kind";
}

}  // namespace

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

MaybeError RegularFile::Open(const std::string& path, const std::string& name) {
  name_ = name;
  struct stat st {};
  // A socket cannot be opened at all; say what it is rather than the system's "No such device".
  if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
    notRegular_ = true;
    return MakeError("%s is %s, not a regular file", name, kindOf(st.st_mode));
  }
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) return MakeError("open %s: %s", path, reason(errno));
  if (::fstat(fd_, &st) != 0) return MakeError("stat %s: %s", path, reason(errno));
  if (!S_ISREG(st.st_mode)) {
    notRegular_ = true;
    return MakeError("%s is %s, not a regular file", name, kindOf(st.st_mode));
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
  return std::nullopt;
}

MaybeError RegularFile::ReadAll(std::string& out, std::uint64_t limit, const std::string& what) {
  auto tooBig = [&](std::uint64_t n) {
    return MakeError("%s is %d bytes, above the %d-byte limit of %s", name_, n, limit, what);
  };
  if (size_ > limit) return tooBig(size_);
  out.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return MakeError("read %s: %s", name_, reason(errno));
    }
    if (n == 0) return std::nullopt;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > limit) return tooBig(out.size());
  }
}

}  // namespace skylark::base
