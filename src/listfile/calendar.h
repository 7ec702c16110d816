#pragma once

#include <array>
#include <string_view>

#include "listfile/list_record.h"

namespace vorn {

// A moment on the local calendar; the year counts years since 1900 (96 for 1996, 126 for
// 2026). Every field holds a whole number.
struct CalendarTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int month = 0;
  int day = 0;
  int year = 0;

  friend bool operator==(const CalendarTime&, const CalendarTime&) = default;
};

// Days of a common year before each month.
inline constexpr std::array<int, 12> kDaysBeforeMonth{0,   31,  59,  90,  120, 151,
                                                      181, 212, 243, 273, 304, 334};

// Every year divisible by 4 is a leap year: there is no century rule, and over the years
// a stamp can hold (1901 to 2038) there need be none.
constexpr bool IsLeapYear(int years_since_1900) { return years_since_1900 % 4 == 0; }

// The first and last moments a stamp holds, as the text formats write dates.
inline constexpr std::string_view kEarliestIsoDate = "1901-12-13T20:45:52";
inline constexpr std::string_view kLatestIsoDate = "2038-01-19T03:14:07";

// Whether a stamp holds the moment: from kEarliestIsoDate to kLatestIsoDate. The hour may
// be 24, as CalendarToTimestamp takes it.
bool StampHolds(const CalendarTime& time) noexcept;

// The calendar time of a stamp, to the second. Covers every stamp, before 1970 and after
// 2000 included.
CalendarTime TimestampToCalendar(Timestamp stamp);

// The stamp of a calendar time. The hour may be 24 and the day may run past its month;
// both count on into what follows. A month outside 1 to 12 raises 5, a moment no stamp
// can hold raises 6.
Timestamp CalendarToTimestamp(const CalendarTime& time);

}  // namespace vorn
