#include "curate/spill_file.h"

#include <thread>

#include "platform/buffer_thread.h"

namespace vorn {

SpillFile::SpillFile() : buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

char* SpillFile::Claim(std::size_t count) {
  // A count above kBufferSize would overrun the buffer even after this flush.
  if (kBufferSize - buffered_ < count) Flush();
  char* const at = buffer_.get() + buffered_;
  buffered_ += count;
  size_ += count;
  return at;
}

void SpillFile::Flush() {
  if (buffered_ == 0) return;
  // Written at its place, as the runs are read: the file's own writes, apart from the
  // program's other output.
  file_.WriteAt(buffer_.get(), buffered_, size_ - buffered_);
  buffered_ = 0;
}

std::uint64_t SpillFile::Reserve(std::uint64_t count) {
  // Must come before size_ grows: Flush reckons its offset back from size_, and would otherwise
  // write the buffered bytes inside the reserved part.
  Flush();
  const std::uint64_t start = size_;
  size_ += count;
  return start;
}

void ReleaseSpillFiles(std::vector<std::unique_ptr<SpillFile>>& files) noexcept {
  std::vector<std::thread> closers(files.size());
  std::vector<bool> started(files.size());
  for (std::size_t i = 1; i < files.size(); ++i) {
    SpillFile* const file = files[i].release();
    started[i] = StartThreadOfTheProgram(closers[i], [file] { delete file; });
    // Without a thread the file is owned here again, and clear() closes it.
    if (!started[i]) files[i].reset(file);
  }
  // The first file is closed on the caller's thread while the others close on theirs.
  if (!files.empty()) files[0].reset();
  for (std::size_t i = 1; i < files.size(); ++i) {
    if (started[i]) closers[i].join();
  }
  files.clear();
}

}  // namespace vorn
