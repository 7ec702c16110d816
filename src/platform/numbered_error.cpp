#include "platform/numbered_error.h"

namespace vorn {

const char* NumberedError::what() const noexcept { return "numbered run-time error"; }

void RaiseError(ErrorNumber number) { throw NumberedError(number); }

}  // namespace vorn
