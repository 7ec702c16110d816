#include <clocale>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/console.h"
#include "platform/signal_cleanup.h"

int main(int argc, char** argv) {
  // Only the character set is taken from the locale: it decides how the progress mark's
  // centred dot is shown. Nothing else the program does depends on the locale.
  std::setlocale(LC_CTYPE, "");
  vorn::SignalCleanup::Install();
  const auto screen = vorn::ConsoleForStandardOutput();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return vorn::RunProgram(*screen, arguments);
}
