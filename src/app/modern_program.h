#pragma once

#include <span>
#include <string>

#include "platform/output_file.h"

namespace vorn {

// The command line of today's converters (see modern_command_line.h): data on standard
// output, messages on standard error as "vorn: NAME: message", warnings instead of silent
// loss, and an exit status for every failure, the same number as the old program's. Gives
// the exit status.
int RunModernProgram(std::span<const std::string> arguments, WritesBehind& behind) noexcept;

}  // namespace vorn
