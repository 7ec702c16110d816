#pragma once

#include <memory>

#include "platform/console.h"

namespace vorn {

// The console for standard output: a terminal (unless TERM is "dumb") with colours unless
// NO_COLOR is set and not empty, or plain lines for a pipe or a file.
std::unique_ptr<Console> ConsoleForStandardOutput();

}  // namespace vorn
