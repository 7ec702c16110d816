#pragma once

#include "platform/numbered_error.h"

namespace vorn {

// What the program was doing when the host refused; the same errno means different things
// while creating a file and while writing to it.
enum class FileAction { kOpenInput, kCreateOutput, kRead, kWrite, kClose, kReplace };

// The one place where host failures become the program's error numbers.
ErrorNumber ErrorForErrno(int errno_value, FileAction action) noexcept;

[[noreturn]] void RaiseErrno(int errno_value, FileAction action);

}  // namespace vorn
