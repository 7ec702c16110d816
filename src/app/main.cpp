#include <string>
#include <vector>

#include "app/program.h"
#include "platform/console.h"
#include "platform/signal_cleanup.h"

int main(int argc, char** argv) {
  vorn::SignalCleanup::Install();
  const auto screen = vorn::ConsoleForStandardOutput();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return vorn::RunProgram(*screen, arguments);
}
