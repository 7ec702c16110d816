#include "platform/end_program.h"

namespace vorn {

int EndProgram(Console& screen, int exit_code) {
  screen.Flush();
  screen.Restore();
  return exit_code;
}

int EndProgramAfterFailure(Console& screen, int exit_code) noexcept {
  try {
    screen.Flush();
  } catch (...) {
    // The screen itself is what failed; there is nowhere left to say so.
  }
  screen.Restore();
  return exit_code;
}

}  // namespace vorn
