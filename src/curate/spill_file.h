#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

// A file of the program's own for what does not fit in memory: made in TMPDIR (or /tmp)
// without a name, or, where the file system has no unnamed files, unlinked as soon as it is
// open, so that it is gone however the program ends, a signal or a crash included, and
// nothing of it is ever left behind. Written from the start, through
// a buffer (Claim) or in parts reserved for threads (Reserve, WriteAt), then read anywhere. Its
// failures name it as "the temporary file in DIR".
class SpillFile {
 public:
  SpillFile();
  ~SpillFile();
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  // Room for `count` bytes (at most a buffer's) at the end of the file, to be filled before
  // the next call: what is written is then copied once.
  char* Claim(std::size_t count);
  // What was claimed reaches the file, to be read.
  void Flush();
  // The next `count` bytes of the file, kept for WriteAt: where they start.
  std::uint64_t Reserve(std::uint64_t count);
  // Writes `count` bytes at `offset`, within what was reserved; threads may write their
  // own parts of it at once.
  void WriteAt(const void* bytes, std::size_t count, std::uint64_t offset) const;
  std::uint64_t size() const noexcept { return size_; }
  // For a BufferThread that appends to the file from its start: nothing else moves the
  // file's position (the reads and writes here name their offsets).
  int descriptor() const noexcept { return fd_; }
  // "the temporary file in DIR", as failures name it.
  const std::string& name() const noexcept { return name_; }
  // Reads `count` bytes from `offset`, within what was flushed.
  void ReadAt(void* into, std::size_t count, std::uint64_t offset) const;

 private:
  static constexpr std::size_t kBufferSize = std::size_t{256} * 1024;

  int fd_ = -1;
  std::string name_;
  std::unique_ptr<char[]> buffer_;
  std::size_t buffered_ = 0;
  std::uint64_t size_ = 0;
};

// Closes the files, each on a thread of its own where one is to be had: the host gives back
// a large temporary file's memory page by page, and many of them at once take the time of
// the largest.
void ReleaseSpillFiles(std::vector<std::unique_ptr<SpillFile>>& files) noexcept;

}  // namespace vorn
