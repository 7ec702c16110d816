#pragma once

#include <string>

#include "platform/numbered_error.h"

namespace vorn {

// The words for an error number; numbers without their own read "Unknown Error # 13".
std::string ErrorText(ErrorNumber number);

}  // namespace vorn
