#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vorn {

// Starts `thread` running `run` with the signals that a thread of the program's own besides
// the first leaves to the first (all but those BufferThread names) blocked; false when the
// host will not start it.
bool StartThreadOfTheProgram(std::thread& thread, std::function<void()> run) noexcept;

// Runs `part` for 0 to `count` - 1 side by side: the first on the caller's thread, each
// other on a thread started as above, or after the first on the caller's where none is to
// be had; returns when all are done. `part` raises nothing: a failure is its to carry.
void RunSideBySide(std::size_t count, const std::function<void(std::size_t)>& part) noexcept;

// Work the caller need not wait for, done on a thread of its own while the caller goes on
// (the closing of a large temporary file, whose pages the host gives back one by one), and
// waited for when this goes; done at once where no thread is to be had. `work` raises
// nothing.
class DoneBehind {
 public:
  explicit DoneBehind(const std::function<void()>& work) noexcept {
    if (!StartThreadOfTheProgram(thread_, work)) work();
  }
  ~DoneBehind() {
    if (thread_.joinable()) thread_.join();
  }
  DoneBehind(const DoneBehind&) = delete;
  DoneBehind& operator=(const DoneBehind&) = delete;

 private:
  std::thread thread_;
};

// A second thread that moves buffers to or from a descriptor while the program works on
// others: a large output is written behind the program as it makes the next buffers, and a
// large file is read ahead of it as it converts what came before, so that the host's copying
// overlaps the work.
//
// The transfers are made in the order they are handed over, and their outcomes collected
// in that order; after a transfer fails, or a read finds the end, those handed over after it
// are not made. So the program sees failures and the end where it would have seen them
// reading and writing in line. The thread takes no signal but SIGPIPE (a write to a pipe
// nobody reads then ends the program just as a write made in line would), SIGTTOU and
// SIGTTIN (a background job that writes to its terminal is stopped) and those the host sends
// for a fault of the program itself; every other signal reaches the program's own thread.
class BufferThread {
 public:
  static constexpr std::size_t kMostInProgress = 4;

  enum class Direction {
    kWrite,  // each buffer written whole
    kRead,   // each buffer filled as far as one read goes
  };

  struct Outcome {
    std::size_t transferred = 0;  // bytes the host took or gave
    int errno_value = 0;          // 0 when the transfer did not fail
    bool made = true;             // false after an earlier failure or end
  };

  // The thread for `fd`; nullptr when the host will not start one (the program then reads
  // or writes in line).
  static std::unique_ptr<BufferThread> Start(int fd, Direction direction) noexcept;

  BufferThread(const BufferThread&) = delete;
  BufferThread& operator=(const BufferThread&) = delete;
  // Waits for the transfers in progress, then ends the thread.
  ~BufferThread();

  // Hands over the next transfer, when fewer than kMostInProgress are in progress. The
  // buffer is the thread's until its outcome is collected.
  void Transfer(char* buffer, std::size_t count) noexcept;
  // Waits until the oldest transfer in progress is done and gives its outcome.
  Outcome Collect() noexcept;
  // Waits until every transfer handed over is done, leaving their outcomes to Collect().
  void AwaitAll() noexcept;
  std::size_t InProgress() const noexcept { return handed_ - collected_; }

 private:
  BufferThread(int fd, Direction direction) : fd_(fd), direction_(direction) {}
  void Run() noexcept;

  struct Slot {
    char* buffer = nullptr;
    std::size_t count = 0;
    Outcome outcome;
  };

  const int fd_;
  const Direction direction_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::array<Slot, kMostInProgress> slots_;
  // Transfers counted from the start: handed over, done by the thread, collected. The
  // first and the last change only in the program's thread; all but `collected_` under the
  // lock.
  std::size_t handed_ = 0;
  std::size_t done_ = 0;
  std::size_t collected_ = 0;
  bool stopped_ = false;  // the thread makes no more transfers
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vorn
