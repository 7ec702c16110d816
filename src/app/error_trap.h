#pragma once

#include <string>

#include "app/screens.h"
#include "platform/console.h"
#include "platform/numbered_error.h"

namespace vorn {

// The words for an error number; numbers without their own read "Unknown Error # 13".
std::string ErrorText(ErrorNumber number);

// The one place a numbered failure is reported on the old screen: a fresh line, the bell,
// the message and a blank line (or the usage screen for 52), then the end of the program
// with the number as exit code (0 for 52). It raises nothing: a failure while it runs is
// not reported again.
ExitCode ErrorTrap(Console& screen, ErrorNumber number) noexcept;

}  // namespace vorn
