#pragma once

#include <csignal>
#include <string_view>

namespace vorn {

// What must be undone when a signal ends the run (Ctrl-C, a closed pipe, a kill, a timer):
// the terminal's own attributes come back and a half-written temporary file disappears.
// The process then ends by the same signal, as the shell expects.
//
// Ctrl-Z is answered the same way while the program is stopped: the terminal gets its own
// attributes back, and the program learns that it was continued, so that it can redraw its
// line before it writes again. A file-size limit makes writes fail like a full disk
// instead of ending the program midway through a record.
class SignalCleanup {
 public:
  // Installs the handlers, once, before anything is written. A signal the program was
  // started with ignored (a job in the background) stays ignored.
  static void Install() noexcept;
  // The file to remove if a signal ends the run; "" for none.
  static void RemoveOnSignal(std::string_view path) noexcept;
  // The bytes that give the terminal on `fd` its own attributes back; "" for none.
  static void RestoreTerminalWith(int fd, std::string_view sequence) noexcept;
  // Whether the program was stopped and continued since the last call.
  static bool TakeResumed() noexcept;
};

// Holds the signals that ask a run to end (TERM, INT, HUP, QUIT) on the program's thread for
// as long as it lives, around what must not stop halfway: an old file written over in place
// would be left neither old nor new. One that comes meanwhile acts as soon as the hold ends.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() noexcept;
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_{};
  bool held_ = false;
};

}  // namespace vorn
