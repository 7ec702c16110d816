// Both calendar conversions on arbitrary numbers: every stamp comes back from its calendar
// time, and a calendar time either gives a stamp whose calendar time is itself (for a real
// date) or fails with 5 for a month outside the year, 6 for a moment no stamp holds.
#include <cstdint>
#include <cstring>
#include <limits>

#include "fuzz_support.h"
#include "listfile/calendar.h"
#include "platform/numbered_error.h"

namespace {

using vorn::fuzzing::Check;

std::int32_t Take(const std::uint8_t*& data, std::size_t& size) {
  std::int32_t value = 0;
  const std::size_t n = size < 4 ? size : 4;
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto stamp = static_cast<vorn::Timestamp>(Take(data, size));
  vorn::CalendarTime shown = vorn::TimestampToCalendar(stamp);
  Check(shown.month >= 1 && shown.month <= 12 && shown.day >= 1 && shown.day <= 31,
        "a date off the calendar");
  Check(shown.year >= 1 && shown.year <= 138 && shown.hour >= 0 && shown.hour <= 23,
        "a year or hour out of range");
  shown.second = static_cast<int>(((stamp % 60) + 60) % 60);
  Check(vorn::CalendarToTimestamp(shown) == stamp, "a stamp does not come back");

  vorn::CalendarTime time;
  time.hour = Take(data, size);
  time.minute = Take(data, size);
  time.second = Take(data, size);
  time.month = Take(data, size);
  time.day = Take(data, size);
  time.year = Take(data, size);
  try {
    const vorn::Timestamp made = vorn::CalendarToTimestamp(time);
    Check(time.month >= 1 && time.month <= 12, "a month outside the year was taken");
    const bool real_moment = time.hour >= 0 && time.hour < 24 && time.minute >= 0 &&
                             time.minute < 60 && time.second >= 0 && time.second < 60 &&
                             time.day >= 1 && time.day <= 28;
    if (real_moment) {
      const vorn::CalendarTime back = vorn::TimestampToCalendar(made);
      Check(back.year == time.year && back.month == time.month && back.day == time.day &&
                back.hour == time.hour && back.minute == time.minute,
            "a calendar time does not come back");
    }
  } catch (const vorn::NumberedError& failure) {
    if (time.month < 1 || time.month > 12) {
      Check(failure.number() == vorn::error::kIllegalFunctionCall,
            "a bad month not refused with 5");
    } else {
      Check(failure.number() == vorn::error::kMathOverflow, "a failure other than 6");
    }
  }
  return 0;
}
