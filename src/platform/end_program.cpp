#include "platform/end_program.h"

namespace vorn {

int EndProgram(OpenChannels& channels, Console& screen, int exit_code) {
  channels.Close();
  screen.Flush();
  screen.Restore();
  return exit_code;
}

int EndProgramAfterFailure(OpenChannels& channels, Console& screen, int exit_code) noexcept {
  channels.Abandon();
  try {
    screen.Flush();
  } catch (...) {
    // The screen itself is what failed; there is nowhere left to say so.
  }
  screen.Restore();
  return exit_code;
}

}  // namespace vorn
