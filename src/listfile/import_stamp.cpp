#include "listfile/import_stamp.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "listfile/calendar.h"
#include "platform/numbered_error.h"

namespace vorn {

namespace {

constexpr std::int32_t kHalfSecond = 500'000'000;

// The calendar time of a clock reading, taken to the nearest second.
CalendarTime CalendarOfClock(const ClockReading& reading) {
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
  return time;
}

}  // namespace

Timestamp StampFromClock(const ClockReading& reading) {
  return CalendarToTimestamp(CalendarOfClock(reading));
}

Timestamp ImportStamp::Get(std::string_view subject) {
  if (stamp_) return *stamp_;
  if (!refused_.empty()) RaiseError(error::kMathOverflow, subject, refused_);
  const ClockReading reading = ReadLocalClock();
  const CalendarTime time = CalendarOfClock(reading);
  if (!StampHolds(time)) {
    // A clock set wrong is what the user can mend, or give the moment instead.
    std::array<char, 64> read{};
    std::snprintf(read.data(), read.size(), "%04d-%02d-%02dT%02d:%02d:%02d", reading.year,
                  reading.month, reading.day, reading.hour, reading.minute, reading.second);
    RaiseError(error::kMathOverflow, subject,
               std::string("the clock reads ")
                   .append(read.data())
                   .append(", not from ")
                   .append(kEarliestIsoDate)
                   .append(" to ")
                   .append(kLatestIsoDate)
                   .append(", the moments a list can hold; --stamp gives the moment instead"));
  }
  stamp_ = CalendarToTimestamp(time);
  return *stamp_;
}

}  // namespace vorn
