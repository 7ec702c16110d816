#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/temporary_file.h"

namespace vorn {

// A TemporaryFile written from the start, through a buffer (Claim) or in parts reserved for
// threads (Reserve, WriteAt), then read anywhere: where the curator's sorts spill their
// runs and its journal the entries it keeps.
class SpillFile {
 public:
  SpillFile();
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
  void WriteAt(const void* bytes, std::size_t count, std::uint64_t offset) const {
    file_.WriteAt(bytes, count, offset);
  }
  std::uint64_t size() const noexcept { return size_; }
  int descriptor() const noexcept { return file_.descriptor(); }
  // "the temporary file in DIR", as failures name it.
  const std::string& name() const noexcept { return file_.name(); }
  // Reads `count` bytes from `offset`, within what was flushed; threads may read at once.
  void ReadAt(void* into, std::size_t count, std::uint64_t offset) const {
    file_.ReadAt(into, count, offset);
  }

 private:
  static constexpr std::size_t kBufferSize = std::size_t{256} * 1024;

  TemporaryFile file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t buffered_ = 0;
  std::uint64_t size_ = 0;
};

// Closes the files, each on a thread of its own where one is to be had: the host gives back
// a large temporary file's memory page by page, and many of them at once take the time of
// the largest.
void ReleaseSpillFiles(std::vector<std::unique_ptr<SpillFile>>& files) noexcept;

}  // namespace vorn
