#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "curate/carried_failure.h"
#include "platform/buffer_sizes.h"
#include "platform/buffer_thread.h"

namespace vorn {

// A thread that spills each full run a sort has gathered while the sort gathers the next in
// another buffer: two buffers take turns, the one being filled and the one being spilled,
// and their memory is kept from run to run. Without threads (or with none to be had) a run
// is spilled on the caller's. A failure of the spill (a full disk) is raised on the caller's
// thread, at its next call.
template <typename Item>
class SpillBehind {
 public:
  // Spills a run, leaving it empty; it may raise.
  using Spill = std::function<void(std::vector<Item>&)>;

  explicit SpillBehind(Spill spill) : spill_(std::move(spill)) {}
  ~SpillBehind() { Stop(); }
  SpillBehind(const SpillBehind&) = delete;
  SpillBehind& operator=(const SpillBehind&) = delete;

  // Takes a full run to spill; gives back an empty buffer for the next, the memory of the
  // one spilled before it (none the first time).
  std::vector<Item> Hand(std::vector<Item> run) {
    if constexpr (!buffer_sizes::kThreads) {
      spill_(run);
      return run;
    }
    Wait();
    std::vector<Item> spare = std::move(spare_);
    {
      const std::lock_guard lock(mutex_);
      pending_ = std::move(run);
      busy_ = true;
    }
    if (thread_.joinable()) {
      changed_.notify_all();
    } else if (!StartThreadOfTheProgram(thread_, [this] { Work(); })) {
      // No thread to be had: the run is spilled here.
      {
        const std::lock_guard lock(mutex_);
        busy_ = false;
      }
      spill_(pending_);
      spare = std::move(pending_);
    }
    return spare;
  }

  // Waits until the run handed last is spilled, raises its failure, and gives back the
  // memory kept for the next.
  void Finish() {
    Wait();
    std::vector<Item>().swap(spare_);
  }

  // Waits until the run handed last is spilled, whatever became of it, and ends the
  // thread: for an owner that goes before what the spill writes to does.
  void Stop() noexcept {
    if (!thread_.joinable()) return;
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return busy_ || stopping_; });
      if (!busy_) return;
      lock.unlock();
      CarriedFailure failure;
      failure.Run([this] { spill_(pending_); });
      lock.lock();
      spare_ = std::move(pending_);
      const bool failed = failure.failed();
      failure_ = std::move(failure);
      busy_ = false;
      changed_.notify_all();
      if (failed) return;
    }
  }

  void Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    failure_.Raise();
  }

  Spill spill_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Item> pending_;  // the run the thread is spilling
  std::vector<Item> spare_;    // the one it spilled before, emptied
  bool busy_ = false;
  bool stopping_ = false;
  CarriedFailure failure_;
};

}  // namespace vorn
