#pragma once

#include <cstdint>

namespace vorn {

// Division rounded toward minus infinity, so that moments before 1970 fall into the day,
// and years before 1970 into the run of years, that they belong to.
constexpr std::int64_t FloorDivide(std::int64_t a, std::int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

}  // namespace vorn
