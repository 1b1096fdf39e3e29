// The runner's two streams. Standard output goes through one draw::buffer, flushed before anything is
// written to the error stream and at exit, so the two streams interleave in the order written.
#pragma once

#include "runner/namespaces.h"

#include <string>
#include <string_view>

namespace larkbench {

class Output {
 public:
  Output() = default;
  ~Output() { Flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Appends text to standard output.
  void Out(std::string_view text);
  // Flushes standard output, then writes text to the error stream.
  void Err(std::string_view text);
  void Flush();

 private:
  std::string buf;
};

}  // namespace larkbench
