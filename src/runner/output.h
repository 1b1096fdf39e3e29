// The runner's two streams. Standard output goes through one buffer, flushed before anything is
// written to the error stream and at exit, so the two streams interleave in the order written.
// A failed write to standard output is remembered (and the rest of the output dropped), so that
// the run can end with the status of lost output instead of reporting success.
#pragma once

#include "runner/namespaces.h"

#include <cstddef>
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
  // Appends what fill(std::string&) appends to the string it is handed, for text formatted in
  // place, with no copy of its own; fill must only append.
  template <class F>
  void Write(F&& fill) {
    if (!writeError.empty()) return;  // the stream is gone: what follows is lost too
    fill(buf);
    if (buf.size() >= flushAt) Flush();
  }
  // Flushes standard output, then writes text to the error stream.
  void Err(std::string_view text);
  void Flush();

  // A write to standard output failed: why, as the system says it; empty while none has.
  const std::string& WriteError() const { return writeError; }

  // From now on everything written to standard output is also kept in *copy (for --expect), up
  // to limit bytes in all; what would pass the limit is not kept, and CopyCut says so.
  void CopyTo(std::string* copy, std::size_t limit);
  bool CopyCut() const { return copyCut; }

  // From now on nothing reaches the process's streams: standard output is appended to *out and
  // the error stream to *err, each up to limit bytes (what would pass it is dropped, and
  // WriteError says so), for a run whose output a test reads.
  void CaptureInto(std::string* out, std::string* err, std::size_t limit);

 private:
  void keep();

  // The buffered text is written out once it reaches this size.
  static constexpr std::size_t flushAt = 64 * 1024;

  std::string buf;
  std::string writeError;
  std::string* copy = nullptr;
  std::string* capturedOut = nullptr;
  std::string* capturedErr = nullptr;
  std::size_t captureLimit = 0;
  std::size_t copyLimit = 0;
  bool copyCut = false;
};

}  // namespace larkbench
