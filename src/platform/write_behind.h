#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

namespace vorn {

// A second thread that writes buffers to a descriptor while the program fills the next
// ones, so that the host's copying of a large output overlaps the work of making it.
//
// The writes are made in the order they are handed over, and their outcomes are collected
// in that order; after a write fails, those handed over after it are not made. So failures
// come back as they would from writing in line. The thread takes no signal but SIGPIPE (a
// write to a pipe nobody reads then ends the program just as a write made in line would)
// and those the host sends for a fault of the program itself; every other signal reaches
// the program's own thread.
class WriteBehind {
 public:
  static constexpr std::size_t kMostInProgress = 4;

  struct Outcome {
    std::size_t accepted = 0;  // bytes the host took
    int errno_value = 0;       // 0 when it took them all (or when the write was not made)
    bool made = true;          // false after an earlier write failed
  };

  // The thread for `fd`; nullptr when the host will not start one (the output is then
  // written in line).
  static std::unique_ptr<WriteBehind> Start(int fd) noexcept;

  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  // Waits for the writes in progress, then ends the thread.
  ~WriteBehind();

  // Hands over the next write, when fewer than kMostInProgress are in progress. The bytes
  // stay untouched until its outcome is collected.
  void Write(const char* bytes, std::size_t count) noexcept;
  // Waits until the oldest write in progress is done and gives its outcome.
  Outcome Collect() noexcept;
  // Waits until every write handed over is done, leaving their outcomes to Collect().
  void AwaitAll() noexcept;
  std::size_t InProgress() const noexcept { return handed_ - collected_; }

 private:
  explicit WriteBehind(int fd) : fd_(fd) {}
  void Run() noexcept;

  struct Slot {
    const char* bytes = nullptr;
    std::size_t count = 0;
    Outcome outcome;
  };

  const int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::array<Slot, kMostInProgress> slots_;
  // Writes counted from the start: handed over, done by the thread, collected. The first
  // and the last change only in the program's thread; all but `collected_` under the lock.
  std::size_t handed_ = 0;
  std::size_t done_ = 0;
  std::size_t collected_ = 0;
  bool failed_ = false;  // the thread makes no more writes
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vorn
