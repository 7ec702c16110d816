#pragma once

#include <string_view>

namespace vorn {

// What must be undone when the user interrupts a run (Ctrl-C) or the system ends it: the
// terminal's own colours come back and a half-written replacement file disappears. The
// process then ends by the same signal, as the shell expects.
class InterruptCleanup {
 public:
  // Installs the handlers for SIGINT, SIGQUIT, SIGTERM and SIGHUP.
  static void Install() noexcept;
  // The file to remove if the run is interrupted; "" for none.
  static void RemoveOnInterrupt(std::string_view path) noexcept;
  // The bytes that give the terminal its own attributes back; "" for none.
  static void RestoreTerminalWith(std::string_view sequence) noexcept;
};

}  // namespace vorn
