// Opening a file that must be a regular one. Opening never blocks (a FIFO with no writer is
// refused, not waited on), links are followed, and anything that is not a regular file (a
// directory, a FIFO, a device, a socket) is refused with what it is, so that a reader never
// reads without end from a device or waits for ever on a pipe.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"

namespace skylark::base {

// A file open for reading; closed when the object goes.
class RegularFile {
 public:
  RegularFile() = default;
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  int fd() const { return fd_; }
  // The size when it was opened.
  std::uint64_t size() const { return size_; }

  // Opens path. Errors: "open PATH: REASON" (the system's reason), and for an entry that is not
  // a regular file "NAME is KIND, not a regular file" with what it is ("a directory", "a FIFO",
  // "a character device", "a block device", "a socket"); NAME is how the caller calls it.
  MaybeError Open(const std::string& path, const std::string& name);
  // The last Open failed because the entry is not a regular file.
  bool NotRegular() const { return notRegular_; }
  // Reads the rest of the file into out, failing once it holds more than limit bytes (the file
  // may grow while it is read): "NAME is N bytes, above the LIMIT-byte limit of WHAT".
  MaybeError ReadAll(std::string& out, std::uint64_t limit, const std::string& what);

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string name_;
  bool notRegular_ = false;
};

}  // namespace skylark::base
