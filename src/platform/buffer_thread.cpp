#include "platform/buffer_thread.h"

#include <cerrno>
#include <csignal>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/system_calls.h"

namespace vorn {

namespace {

// What the second thread leaves to the program's own thread: every signal but those that
// must reach the thread they concern (a terminal refuses the writes of a background job
// only to a thread that takes SIGTTOU: the job is then stopped, as it should be).
sigset_t SignalsForTheProgram() noexcept {
  sigset_t signals;
  sigfillset(&signals);
  for (const int own :
       {SIGPIPE, SIGTTOU, SIGTTIN, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) {
    sigdelset(&signals, own);
  }
  return signals;
}

}  // namespace

bool StartThreadOfTheProgram(std::thread& thread, std::function<void()> run) noexcept {
  // A new thread starts with the signal mask of the one that makes it.
  const sigset_t blocked = SignalsForTheProgram();
  sigset_t before;
  if (sys::SetSignalMask(SIG_BLOCK, &blocked, &before) != 0) return false;
  bool started = true;
  try {
    thread = std::thread(std::move(run));
  } catch (const std::system_error&) {
    started = false;
  }
  sys::SetSignalMask(SIG_SETMASK, &before, nullptr);
  return started;
}

void RunSideBySide(std::size_t count, const std::function<void(std::size_t)>& part) noexcept {
  std::vector<std::thread> helpers(count);
  std::vector<char> started(count);
  for (std::size_t i = 1; i < count; ++i) {
    started[i] = StartThreadOfTheProgram(helpers[i], [&part, i] { part(i); }) ? 1 : 0;
  }
  if (count > 0) part(0);
  for (std::size_t i = 1; i < count; ++i) {
    if (started[i] != 0) {
      helpers[i].join();
    } else {
      part(i);  // no thread to be had: on this one
    }
  }
}

std::unique_ptr<BufferThread> BufferThread::Start(int fd, Direction direction) noexcept {
  std::unique_ptr<BufferThread> started(new (std::nothrow) BufferThread(fd, direction));
  if (started == nullptr) return nullptr;
  BufferThread* const self = started.get();
  if (!StartThreadOfTheProgram(started->thread_, [self] { self->Run(); })) started.reset();
  return started;
}

BufferThread::~BufferThread() {
  if (!thread_.joinable()) return;  // the host would not start it
  AwaitAll();
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BufferThread::Transfer(char* buffer, std::size_t count) noexcept {
  {
    const std::lock_guard lock(mutex_);
    Slot& slot = slots_[handed_ % kMostInProgress];
    slot.buffer = buffer;
    slot.count = count;
    slot.outcome = {};
    ++handed_;
  }
  changed_.notify_all();
}

BufferThread::Outcome BufferThread::Collect() noexcept {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return done_ > collected_; });
  return slots_[collected_++ % kMostInProgress].outcome;
}

void BufferThread::AwaitAll() noexcept {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return done_ == handed_; });
}

void BufferThread::Run() noexcept {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return handed_ > done_ || stopping_; });
    if (handed_ == done_) return;
    // The program leaves a slot alone until its outcome is collected.
    Slot& slot = slots_[done_ % kMostInProgress];
    if (stopped_) {
      slot.outcome.made = false;
    } else {
      lock.unlock();
      Outcome outcome;
      if (direction_ == Direction::kWrite) {
        if (sys::WriteAll(fd_, slot.buffer, slot.count, &outcome.transferred) < 0) {
          outcome.errno_value = errno;
        }
      } else {
        const ssize_t got = sys::Read(fd_, slot.buffer, slot.count);
        if (got < 0) outcome.errno_value = errno;
        outcome.transferred = got > 0 ? static_cast<std::size_t>(got) : 0;
      }
      lock.lock();
      slot.outcome = outcome;
      stopped_ = outcome.errno_value != 0 || outcome.transferred == 0;
    }
    ++done_;
    changed_.notify_all();
  }
}

}  // namespace vorn
