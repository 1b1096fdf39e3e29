// The runner's two streams. Standard output goes through one buffer, flushed before anything is
// written to the error stream and at exit, so the two streams interleave in the order written.
// A failed write to standard output is remembered (and the rest of the output dropped), so that
// the run can end with the status of lost output instead of reporting success.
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

  // A write to standard output failed: why, as the system says it; empty while none has.
  const std::string& WriteError() const { return writeError; }

  // From now on everything written to standard output is also kept in *copy (for --expect), up
  // to limit bytes in all; what would pass the limit is not kept, and CopyCut says so.
  void CopyTo(std::string* copy, std::size_t limit);
  bool CopyCut() const { return copyCut; }

 private:
  void keep();

  std::string buf;
  std::string writeError;
  std::string* copy = nullptr;
  std::size_t copyLimit = 0;
  bool copyCut = false;
};

}  // namespace larkbench
