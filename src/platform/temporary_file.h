#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn {

// A file of the program's own for what does not fit in memory: made in TMPDIR (or /tmp)
// without a name, or, where the file system has no unnamed files, unlinked as soon as it is
// open, so that it is gone however the program ends, a signal or a crash included, and
// nothing of it is ever left behind. Read and written at offsets, by threads at once. Its
// failures name it as "the temporary file in DIR".
class TemporaryFile {
 public:
  TemporaryFile();
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Writes `count` bytes at `offset`; raises what the host refuses (a full disk).
  void WriteAt(const void* bytes, std::size_t count, std::uint64_t offset) const;
  // Reads `count` bytes from `offset`, all of them written before.
  void ReadAt(void* into, std::size_t count, std::uint64_t offset) const;
  // For a BufferThread that appends to the file from its start: nothing else moves the
  // file's position (the reads and writes here name their offsets).
  int descriptor() const noexcept { return fd_; }
  // "the temporary file in DIR", as failures name it.
  const std::string& name() const noexcept { return name_; }

 private:
  int fd_ = -1;
  std::string name_;
};

}  // namespace vorn
