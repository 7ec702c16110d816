#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/buffer_sizes.h"
#include "platform/buffer_thread.h"
#include "platform/numbered_error.h"

namespace vorn {

class OutputFile;

// The output whose writes may be in progress behind the program (see OutputFile), as a run
// knows it: made once at the top of the run, the one place that catches its failures, and
// handed down to its output, its screen and its standard error. Before anything is shown
// the writes in progress are settled, so that nothing made after a failed write shows
// before its report; and a failed write that an output abandoned by a failure found is the
// failure reported, as it came first.
class WritesBehind {
 public:
  WritesBehind() = default;
  WritesBehind(const WritesBehind&) = delete;
  WritesBehind& operator=(const WritesBehind&) = delete;

  // The writes in progress are done; a failure among them is raised.
  void Settle();
  // The same at the end of a failed run, when nothing can be raised any more.
  void AwaitQuietly() noexcept;
  // What to report of `failure`, which ended the run: a write that failed before it, if an
  // output abandoned on the way found one, and otherwise `failure` itself.
  const NumberedError& FirstFailure(const NumberedError& failure) const noexcept {
    return earlier_ ? *earlier_ : failure;
  }

 private:
  friend class OutputFile;
  OutputFile* writing_ = nullptr;  // the one output with a thread of its own, if any
  std::optional<NumberedError> earlier_;
};

// A file written through one large buffer. Every write and the close are checked: a
// failure closes the file and raises its number, and nothing is reported as written that
// the host did not take. The destructor never throws; only Close() reports.
//
// What is counted in with one Commit() is one record (an entry, a group of lines): a file
// whose writing fails ends with the last record the host took whole.
//
// An output of more than one buffer has its full buffers written by a second thread (a
// BufferThread) while the next one fills; one that fits one buffer is written in line. Its outcome
// is settled before anything else can be seen: at the next buffer, at Flush() and Close(), and
// through the run's WritesBehind before anything is shown and when a failure ends the run, so
// that a failed write is reported where writing in line would have reported it, and nothing
// made after it shows.
class OutputFile {
 public:
  static constexpr std::size_t kBufferSize = buffer_sizes::kOutput;

  // Writes to `fd`, which it takes over; `name` is what messages call it. `behind`, when
  // given, is the run's, which hears of its writes behind.
  OutputFile(int fd, std::string name, WritesBehind* behind = nullptr);
  static OutputFile StandardOutput(WritesBehind* behind = nullptr);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { Abandon(); }

  const std::string& name() const noexcept { return name_; }
  // Whether it writes to a terminal (as isatty tells).
  bool IsTerminal() const noexcept;
  // Whether a write or the close of it has failed (and raised): nothing more is written.
  bool failed() const noexcept { return failed_; }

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
  // cut back to its last whole record if not all) and the file closed; nothing is reported
  // but to the run's WritesBehind, which keeps a write that failed behind.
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
  void CutBack(const std::vector<std::size_t>& record_ends, std::size_t accepted) noexcept;
  [[noreturn]] void FailAndClose(int errno_value, bool writing);

  int fd_ = -1;
  std::string name_;
  WritesBehind* run_ = nullptr;
  bool failed_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::vector<std::size_t> record_ends_;  // in the buffer, since the last flush

  // A buffer handed to the writing thread, with what a failure of its write needs.
  struct HandedOver {
    std::unique_ptr<char[]> bytes;
    std::vector<std::size_t> record_ends;
  };
  // The oldest write in progress collected; its failure raised.
  void CollectOldest();

  std::unique_ptr<BufferThread> behind_;
  bool behind_refused_ = false;  // the host would not start the thread
  std::array<HandedOver, BufferThread::kMostInProgress> handed_over_;  // by write number
  std::size_t writes_handed_over_ = 0;
};

}  // namespace vorn
