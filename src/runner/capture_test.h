// A test piece: an Output whose standard output is kept as text for the test to read, while
// the process's real standard output points at /dev/null.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "runner/output.h"

namespace larkbench::testing {

class capturedOutput {
 public:
  capturedOutput() {
    std::fflush(stdout);
    saved = ::dup(1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
    out.CopyTo(&text, std::string::npos / 2);
  }
  ~capturedOutput() { release(); }
  capturedOutput(const capturedOutput&) = delete;
  capturedOutput& operator=(const capturedOutput&) = delete;

  // Everything written, once the writing is done: the real standard output comes back (so that
  // the test's own messages show), and what is written after goes there.
  const std::string& str() {
    release();
    return text;
  }

  std::string text;
  Output out;

 private:
  void release() {
    if (saved < 0) return;
    out.Flush();
    out.CopyTo(nullptr, 0);
    ::dup2(saved, 1);
    ::close(saved);
    saved = -1;
  }

  int saved = -1;
};

}  // namespace larkbench::testing
