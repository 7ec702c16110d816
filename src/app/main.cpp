#include <string>
#include <vector>

#include "app/modern_command_line.h"
#include "app/modern_program.h"
#include "app/program.h"
#include "platform/console.h"
#include "platform/output_file.h"
#include "platform/signal_cleanup.h"
#include "platform/system_calls.h"

int main(int argc, char** argv) {
  vorn::sys::ReserveStandardDescriptors();
  vorn::SignalCleanup::Install();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The output's writes behind the program, settled by the screen, standard error and the
  // top of each command line, where its failures are caught.
  vorn::WritesBehind behind;
  if (vorn::UsesModernCommandLine(arguments)) return vorn::RunModernProgram(arguments, behind);
  const auto screen = vorn::ConsoleForStandardOutput(behind);
  return vorn::RunProgram(*screen, behind, arguments);
}
