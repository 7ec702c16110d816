#include "platform/interrupt_cleanup.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace vorn {

namespace {

// A signal handler may only read plain memory, so both texts live in fixed arrays whose
// length is set last.
constexpr std::size_t kMaxPath = 8192;
char removal_path[kMaxPath + 1];
volatile std::sig_atomic_t removal_path_set = 0;
char restore_sequence[32];
volatile std::sig_atomic_t restore_length = 0;

void OnSignal(int signal_number) {
  if (restore_length > 0) {
    [[maybe_unused]] const ssize_t ignored =
        ::write(STDOUT_FILENO, restore_sequence, static_cast<std::size_t>(restore_length));
  }
  if (removal_path_set) ::unlink(removal_path);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

void InterruptCleanup::Install() noexcept {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    // A signal the program was started with ignored (a job in the background) stays so.
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

void InterruptCleanup::RemoveOnInterrupt(std::string_view path) noexcept {
  removal_path_set = 0;
  if (path.empty() || path.size() > kMaxPath) return;
  std::memcpy(removal_path, path.data(), path.size());
  removal_path[path.size()] = '\0';
  removal_path_set = 1;
}

void InterruptCleanup::RestoreTerminalWith(std::string_view sequence) noexcept {
  restore_length = 0;
  if (sequence.size() > sizeof restore_sequence) return;
  std::memcpy(restore_sequence, sequence.data(), sequence.size());
  restore_length = static_cast<std::sig_atomic_t>(sequence.size());
}

}  // namespace vorn
