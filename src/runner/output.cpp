#include "runner/output.h"

#include <unistd.h>

#include <cerrno>

namespace larkbench {

namespace {
void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a closed stream loses the text; nothing else can be done with it
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}
constexpr size_t flushAt = 64 * 1024;
}  // namespace

void Output::Out(std::string_view text) {
  buf.append(text);
  if (buf.size() >= flushAt) Flush();
}

void Output::Err(std::string_view text) {
  Flush();
  writeAll(2, text);
}

void Output::Flush() {
  writeAll(1, buf);
  buf.clear();
}

}  // namespace larkbench
