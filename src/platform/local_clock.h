#pragma once

#include <cstdint>
#include <optional>

namespace vorn {

// One reading of the local date and time, with the fraction of the second.
struct ClockReading {
  int year = 1970;  // full year, 2026 for 2026
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
  int hour = 0;     // 0 to 23
  int minute = 0;
  int second = 0;
  std::int32_t nanoseconds = 0;
};

ClockReading ReadLocalClock();

// The local date and time of a moment given as seconds since 1970-01-01 00:00:00 universal
// time, by the host's time zone rules (TZ), to the second; nothing when the host cannot tell.
std::optional<ClockReading> LocalTimeAt(std::int64_t universal_seconds);

}  // namespace vorn
