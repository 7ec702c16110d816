#pragma once

#include <cstddef>
#include <exception>
#include <utility>
#include <vector>

#include "platform/buffer_thread.h"

namespace vorn {

// What work on a thread of the program's own raised (a read or a write of a file that
// failed), kept to be raised again on the thread that waits for the work: the one way the
// curator's threads give a failure back. Nothing is handled on the way; the job's own
// thread raises it as if the work had been done there.
class CarriedFailure {
 public:
  // Runs `work`, keeping what it raises.
  template <typename Work>
  void Run(Work&& work) noexcept {
    try {
      std::forward<Work>(work)();
    } catch (...) {
      failure_ = std::current_exception();
    }
  }
  bool failed() const noexcept { return static_cast<bool>(failure_); }
  // Raises what was kept, once; nothing when the work did not fail.
  void Raise() {
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  std::exception_ptr failure_;
};

// Runs `part` for 0 to `count` - 1 side by side (RunSideBySide: on threads where the host
// gives them, else one after another), and once all are done raises on the caller's thread
// what the first of them to fail, in their order, raised.
template <typename Part>
void SideBySide(std::size_t count, const Part& part) {
  std::vector<CarriedFailure> failures(count);
  RunSideBySide(count, [&](std::size_t i) { failures[i].Run([&] { part(i); }); });
  for (CarriedFailure& failure : failures) failure.Raise();
}

}  // namespace vorn
