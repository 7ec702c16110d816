#pragma once

#include "platform/numbered_error.h"

namespace vorn::testing {

// The number that `call` raises, 0 when it raises none.
ErrorNumber NumberRaisedBy(const auto& call) {
  try {
    call();
  } catch (const NumberedError& failure) {
    return failure.number();
  }
  return 0;
}

}  // namespace vorn::testing
