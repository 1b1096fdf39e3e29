#include "runner/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace larkbench {

namespace {

// Writes all of text; the errno of a failure, or 0.
int writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

}  // namespace

void Output::Out(std::string_view text) {
  if (!writeError.empty()) return;  // the stream is gone: what follows is lost too
  buf.append(text);
  if (buf.size() >= flushAt) Flush();
}

void Output::Err(std::string_view text) {
  Flush();
  if (capturedErr) {
    if (capturedErr->size() + text.size() <= captureLimit) capturedErr->append(text);
    return;
  }
  writeAll(2, text);  // nothing is left to report a failure of the error stream to
}

void Output::Flush() {
  if (buf.empty()) return;
  if (copy) keep();
  if (capturedOut && writeError.empty()) {
    if (capturedOut->size() + buf.size() > captureLimit) {
      writeError = "the captured output passed its limit";
    } else {
      capturedOut->append(buf);
    }
  } else if (writeError.empty()) {
    if (int e = writeAll(1, buf)) writeError = std::strerror(e);
  }
  buf.clear();
}

void Output::CopyTo(std::string* to, std::size_t limit) {
  Flush();
  copy = to;
  copyLimit = limit;
}

void Output::CaptureInto(std::string* out, std::string* err, std::size_t limit) {
  Flush();
  capturedOut = out;
  capturedErr = err;
  captureLimit = limit;
}

void Output::keep() {
  if (copyCut) return;
  if (copy->size() + buf.size() > copyLimit) {
    copyCut = true;
    return;
  }
  copy->append(buf);
}

}  // namespace larkbench
