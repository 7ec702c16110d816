#pragma once

#include <span>
#include <string>

#include "app/screens.h"
#include "platform/console.h"

namespace vorn {

// The whole run for one command line (the arguments after the program's name): the
// screens or one job, every failure reported by the error trap. Gives the exit code.
ExitCode RunProgram(Console& screen, WritesBehind& behind, std::span<const std::string> arguments);

}  // namespace vorn
