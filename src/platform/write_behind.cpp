/*
 * Passes buffers from the program's thread to a writing thread through a small ring of slots.
 * Three counters, handed over, done and collected, give each side its place in the ring; one mutex
 * and one condition variable serve both directions. Write fills a slot, Run writes it out, and
 * Collect takes the outcome, which frees the slot.
 */
#include "platform/write_behind.h"

#include <cerrno>
#include <csignal>
#include <system_error>

#include "platform/system_calls.h"

namespace vorn {

namespace {

// What the writing thread leaves to the program's own thread: every signal but those that
// must reach the thread they concern.
sigset_t SignalsForTheProgram() noexcept {
  sigset_t signals;
  sigfillset(&signals);
  for (const int own : {SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) {
    sigdelset(&signals, own);
  }
  return signals;
}

}  // namespace

std::unique_ptr<WriteBehind> WriteBehind::Start(int fd) noexcept {
  std::unique_ptr<WriteBehind> behind(new (std::nothrow) WriteBehind(fd));
  if (behind == nullptr) return nullptr;
  // A new thread starts with the signal mask of the one that makes it.
  const sigset_t blocked = SignalsForTheProgram();
  sigset_t before;
  if (sys::SetSignalMask(SIG_BLOCK, &blocked, &before) != 0) return nullptr;
  try {
    behind->thread_ = std::thread([self = behind.get()] { self->Run(); });
  } catch (const std::system_error&) {
    behind.reset();
  }
  sys::SetSignalMask(SIG_SETMASK, &before, nullptr);
  return behind;
}

WriteBehind::~WriteBehind() {
  AwaitAll();
  {
    const std::lock_guard lock(mutex_);
    // Set under the lock, so that the thread cannot miss it between testing its condition and
    // going to sleep.
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void WriteBehind::Write(const char* bytes, std::size_t count) noexcept {
  {
    const std::lock_guard lock(mutex_);
    // The fifth write (`handed_` is 4) reuses slot 0, so the first must have been collected by
    // then.
    Slot& slot = slots_[handed_ % kMostInProgress];
    slot.bytes = bytes;
    slot.count = count;
    slot.outcome = {};
    ++handed_;
  }
  changed_.notify_all();
}

WriteBehind::Outcome WriteBehind::Collect() noexcept {
  std::unique_lock lock(mutex_);
  // Needs a write in progress, as nothing else would end this wait.
  changed_.wait(lock, [this] { return done_ > collected_; });
  return slots_[collected_++ % kMostInProgress].outcome;
}

void WriteBehind::AwaitAll() noexcept {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return done_ == handed_; });
}

void WriteBehind::Run() noexcept {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return handed_ > done_ || stopping_; });
    if (handed_ == done_) return;
    Slot& slot = slots_[done_ % kMostInProgress];
    if (failed_) {
      // A skipped write still counts as done below, so Collect can move past it.
      slot.outcome.made = false;
    } else {
      // The lock is released for the slow write, so the program can go on handing over and
      // collecting; this slot stays untouched until `done_` passes it.
      lock.unlock();
      Outcome outcome;
      if (sys::WriteAll(fd_, slot.bytes, slot.count, &outcome.accepted) < 0) {
        // errno belongs to this thread, so it has to travel in the outcome.
        outcome.errno_value = errno;
      }
      lock.lock();
      slot.outcome = outcome;
      failed_ = outcome.errno_value != 0;
    }
    ++done_;
    changed_.notify_all();
  }
}

}  // namespace vorn
