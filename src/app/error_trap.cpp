#include "app/error_trap.h"

#include "app/error_text.h"
#include "app/screens.h"
#include "platform/end_program.h"

namespace vorn {

namespace {

constexpr int kLightGrey = 7;
constexpr int kBlack = 0;

ExitCode Report(Console& screen, ErrorNumber number) {
  screen.WriteLine("");
  screen.Beep();
  if (number == error::kShowUsage) return ShowUsage(screen);
  screen.WriteLine(ErrorText(number));
  screen.WriteLine("");
  screen.SetColour(kLightGrey, kBlack);
  return number;
}

}  // namespace

ExitCode ErrorTrap(ProgramState& program, ErrorNumber number) noexcept {
  ExitCode exit_code = number == error::kShowUsage ? kNormalEnd : number;
  try {
    exit_code = Report(program.screen, number);
  } catch (...) {
    // The report itself failed (the screen is gone); the run still ends with the number
    // of the failure that brought it here.
  }
  return EndProgramAfterFailure(program.channels, program.screen, exit_code);
}

}  // namespace vorn
