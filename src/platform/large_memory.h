#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace vorn {

// Memory for a large buffer the program fills once, from its start, and reads many times
// (the entries of a list held for a comparison), zero when made. Each page's first write
// costs the host a fault, which on a machine that gives freed memory back to its host costs
// more than the copy that causes it: a thread of its own takes those faults ahead, a chunk
// at a time, while the program fills what is ready behind it. Given back when it goes.
class LargeMemory {
 public:
  LargeMemory() = default;
  // Raises std::bad_alloc when the host has not that much to give.
  explicit LargeMemory(std::size_t bytes);
  LargeMemory(const LargeMemory&) = delete;
  LargeMemory& operator=(const LargeMemory&) = delete;
  ~LargeMemory();

  void* data() const noexcept { return memory_; }

 private:
  void Populate() noexcept;

  void* memory_ = nullptr;
  std::size_t bytes_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread populating_;
};

}  // namespace vorn
