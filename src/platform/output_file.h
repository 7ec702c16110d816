#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/buffer_thread.h"

namespace vorn {

// A file written through one large buffer. Every write and the close are checked: a
// failure closes the file and raises its number, and nothing is reported as written that
// the host did not take. The destructor never throws; only Close() reports.
//
// What is counted in with one Commit() is one record (an entry, a group of lines): a file
// whose writing fails ends with the last record the host took whole.
//
// An output of more than one buffer has its full buffers written by a second thread (a
// BufferThread) while the next one fills; one that fits one buffer is written in line. Its outcome
// is settled before anything else can be seen: at the next buffer, at Flush() and Close(), before
// any failure is raised and before anything is shown (SettleOutput), so that a failed write is
// reported where writing in line would have reported it, and nothing made after it shows.
class OutputFile {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{256} * 1024;

  // Writes to `fd`, which it takes over; `name` is what messages call it.
  OutputFile(int fd, std::string name);
  static OutputFile StandardOutput();

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { Abandon(); }

  const std::string& name() const noexcept { return name_; }

  // Room for `count` bytes (at most kBufferSize) at the end of what is pending; the
  // caller fills some of it and counts them in with Commit().
  char* Reserve(std::size_t count) {
    if (kBufferSize - used_ < count) HandOver();
    return buffer_.get() + used_;
  }
  void Commit(std::size_t count) {
    used_ += count;
    record_ends_.push_back(used_);
  }
  // The next `count` bytes, counted as written; the caller fills all of them.
  char* Claim(std::size_t count) {
    char* space = Reserve(count);
    Commit(count);
    return space;
  }
  void Append(std::string_view bytes) {
    std::memcpy(Claim(bytes.size()), bytes.data(), bytes.size());
  }

  // Writes what is pending, and waits until it is written.
  void Flush();
  // Writes what is pending and waits until the device holds all of it.
  void Sync();
  // Writes what is pending, then closes. Raises the failure's number; the file is closed
  // either way.
  void Close();
  // The end of a failed run: what is pending is written as far as the host takes it (and
  // cut back to its last whole record if not all) and the file closed; nothing is reported.
  void Abandon() noexcept;

  // The write in progress is done; its failure is raised.
  void Settle();
  // The write in progress is done; its failure is kept for what follows.
  void AwaitQuietly() noexcept;

 private:
  // A full buffer goes to the writing thread, or is written in line when there is none.
  void HandOver();
  void StopWritingBehind() noexcept;
  // The file cut back to the end of the last record of a write that failed after the host
  // took `accepted` of its bytes.
  void CutBack(const std::vector<std::size_t>& record_ends, std::size_t accepted,
               std::uint64_t start) noexcept;
  [[noreturn]] void FailAndClose(int errno_value, bool writing);

  int fd_ = -1;
  std::string name_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::vector<std::size_t> record_ends_;  // in the buffer, since the last flush
  std::uint64_t flushed_ = 0;             // bytes written or being written

  // A buffer handed to the writing thread, with what a failure of its write needs.
  struct HandedOver {
    std::unique_ptr<char[]> bytes;
    std::vector<std::size_t> record_ends;
    std::uint64_t start = 0;  // where in the file its bytes go
  };
  // The oldest write in progress collected; its failure raised.
  void CollectOldest();

  std::unique_ptr<BufferThread> behind_;
  bool behind_refused_ = false;  // the host would not start the thread
  std::array<HandedOver, BufferThread::kMostInProgress> handed_over_;  // by write number
  std::size_t writes_handed_over_ = 0;
};

// Settles the output being written behind, if any (see OutputFile): called before any
// failure is raised and before anything is shown.
void SettleOutput();
// The same at the end of a failed run, when nothing can be raised any more.
void AwaitOutputQuietly() noexcept;

}  // namespace vorn
