#include "platform/signal_cleanup.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/system_calls.h"

namespace vorn {

namespace {

// A signal handler may only read plain memory, so both texts live in fixed arrays whose
// length is set last.
constexpr std::size_t kMaxPath = 8192;
char removal_path[kMaxPath + 1];
volatile std::sig_atomic_t removal_path_set = 0;
char restore_sequence[32];
volatile std::sig_atomic_t restore_length = 0;
volatile std::sig_atomic_t restore_fd = STDOUT_FILENO;
volatile std::sig_atomic_t resumed = 0;

void RestoreTerminal() {
  if (restore_length > 0) {
    [[maybe_unused]] const ssize_t ignored =
        ::write(restore_fd, restore_sequence, static_cast<std::size_t>(restore_length));
  }
}

void OnEndingSignal(int signal_number) {
  RestoreTerminal();
  if (removal_path_set) ::unlink(removal_path);
  std::signal(signal_number, SIG_DFL);
  // Delivered with the default action as soon as this handler returns.
  std::raise(signal_number);
}

void Handle(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

void OnStop(int signal_number) {
  const int saved_errno = errno;
  RestoreTerminal();
  std::signal(signal_number, SIG_DFL);
  sigset_t stop{};
  sigemptyset(&stop);
  sigaddset(&stop, signal_number);
  std::raise(signal_number);
  // The process stops here, once the signal is no longer blocked, until it is continued.
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  Handle(signal_number, OnStop);
  resumed = 1;
  errno = saved_errno;
}

bool StartedIgnored(int signal_number) {
  struct sigaction current {};
  return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Every signal whose default action ends the process and that a handler can catch. Under
// the sanitizers, the faults of the program itself are left to their reports.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM,
    SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,  SIGSTKFLT,
#if !defined(__SANITIZE_ADDRESS__)
    SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE,  SIGSEGV,
#endif
};

}  // namespace

void SignalCleanup::Install() noexcept {
  for (const int signal_number : kEndingSignals) {
    if (!StartedIgnored(signal_number)) Handle(signal_number, OnEndingSignal);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    if (!StartedIgnored(signal_number)) Handle(signal_number, OnEndingSignal);
  }
  if (!StartedIgnored(SIGTSTP)) Handle(SIGTSTP, OnStop);
  // A write past the file-size limit then fails with EFBIG, which is a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
}

void SignalCleanup::RemoveOnSignal(std::string_view path) noexcept {
  removal_path_set = 0;
  if (path.empty() || path.size() > kMaxPath) return;
  std::memcpy(removal_path, path.data(), path.size());
  removal_path[path.size()] = '\0';
  removal_path_set = 1;
}

void SignalCleanup::RestoreTerminalWith(int fd, std::string_view sequence) noexcept {
  restore_length = 0;
  if (sequence.size() > sizeof restore_sequence) return;
  std::memcpy(restore_sequence, sequence.data(), sequence.size());
  restore_fd = fd;
  restore_length = static_cast<std::sig_atomic_t>(sequence.size());
}

bool SignalCleanup::TakeResumed() noexcept {
  if (resumed == 0) return false;
  resumed = 0;
  return true;
}

EndingSignalsHeld::EndingSignalsHeld() noexcept {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
    sigaddset(&ending, signal_number);
  // Should the host refuse, the run goes on as it would have without the hold.
  held_ = sys::SetSignalMask(SIG_BLOCK, &ending, &before_) == 0;
}

EndingSignalsHeld::~EndingSignalsHeld() {
  if (held_) sys::SetSignalMask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace vorn
