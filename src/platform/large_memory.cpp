#include "platform/large_memory.h"

#include <algorithm>
#include <new>

#include "platform/buffer_thread.h"
#include "platform/system_calls.h"

namespace vorn {

namespace {

// The faults taken at once: a few MiB, so that the program, filling from the start, soon
// writes where they are taken.
constexpr std::size_t kChunk = std::size_t{4} * 1024 * 1024;

}  // namespace

LargeMemory::LargeMemory(std::size_t bytes) : bytes_(bytes) {
  if (bytes == 0) return;
  memory_ = sys::MapMemory(bytes);
  if (memory_ == nullptr) throw std::bad_alloc();
  sys::AdviseHugePages(memory_, bytes);
  // Without a thread, the faults are taken as the program writes.
  if (bytes > kChunk) StartThreadOfTheProgram(populating_, [this] { Populate(); });
}

void LargeMemory::Populate() noexcept {
  auto* const bytes = static_cast<char*>(memory_);
  for (std::size_t at = 0; at < bytes_ && !stopping_.load(std::memory_order_relaxed);
       at += kChunk) {
    // A host that cannot populate leaves the faults to the writes.
    if (sys::PopulatePages(bytes + at, std::min(kChunk, bytes_ - at)) != 0) return;
  }
}

LargeMemory::~LargeMemory() {
  stopping_ = true;
  if (populating_.joinable()) populating_.join();
  if (memory_ != nullptr) sys::UnmapMemory(memory_, bytes_);
}

}  // namespace vorn
