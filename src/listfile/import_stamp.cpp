#include "listfile/import_stamp.h"

#include <cstdint>

#include "listfile/calendar.h"

namespace vorn {

namespace {

constexpr std::int32_t kHalfSecond = 500'000'000;

}  // namespace

Timestamp StampFromClock(const ClockReading& reading) {
  CalendarTime time;
  time.hour = reading.hour;
  time.minute = reading.minute;
  time.second = reading.second + (reading.nanoseconds >= kHalfSecond ? 1 : 0);
  // The hour is not wrapped: the last half second of a day reads 24:00:00 of that day,
  // which is the first moment of the next.
  if (time.second == 60) {
    time.second = 0;
    ++time.minute;
  }
  if (time.minute == 60) {
    time.minute = 0;
    ++time.hour;
  }
  time.month = reading.month;
  time.day = reading.day;
  time.year = reading.year - 1900;
  return CalendarToTimestamp(time);
}

Timestamp ImportStamp::Get() {
  if (!stamp_) stamp_ = StampFromClock(ReadLocalClock());
  return *stamp_;
}

}  // namespace vorn
