#pragma once

#include "convert/program_state.h"
#include "platform/numbered_error.h"

namespace vorn {

// The one place a numbered failure is reported: a fresh line, the bell, the message and a
// blank line (or the usage screen for 52), then the end of the program with the number as
// exit code (0 for 52). It raises nothing: a failure while it runs is not reported again.
ExitCode ErrorTrap(ProgramState& program, ErrorNumber number) noexcept;

}  // namespace vorn
