#include "listfile/calendar.h"

#include <array>
#include <cstdint>
#include <limits>

#include "platform/numbered_error.h"

namespace vorn {

namespace {

// Division rounded toward minus infinity, so that moments before 1970 fall into the day,
// and years before 1970 into the run of years, that they belong to.
constexpr std::int64_t FloorDivide(std::int64_t a, std::int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kDaysPerFourYears = 4 * 365 + 1;
// Days from 1 January 1901, the first day of a run of four years that ends in a leap
// year, to 1 January 1970.
constexpr std::int64_t kDaysFrom1901To1970 = 69 * 365 + 17;

// The month of every day of the year (counted from 0), in a common and in a leap year.
constexpr auto kMonthOfDay = [] {
  std::array<std::array<std::uint8_t, 366>, 2> months{};
  for (int leap = 0; leap < 2; ++leap) {
    for (int month = 1, day = 0; day < 365 + leap; ++day) {
      while (month < 12 && day >= kDaysBeforeMonth[month] + (month >= 2 ? leap : 0)) ++month;
      months[leap][day] = static_cast<std::uint8_t>(month);
    }
  }
  return months;
}();

// How many years from `first` to `last`, both included, are divisible by 4.
constexpr std::int64_t MultiplesOfFour(std::int64_t first, std::int64_t last) {
  return first > last ? 0 : FloorDivide(last, 4) - FloorDivide(first - 1, 4);
}

}  // namespace

CalendarTime TimestampToCalendar(Timestamp stamp) {
  // Whole days are counted down from the stamp, so that the second before 1970 is the
  // last second of 31 December 1969.
  const std::int64_t days = FloorDivide(stamp, kSecondsPerDay);
  const std::int64_t seconds_of_day = stamp - days * kSecondsPerDay;

  const std::int64_t days_since_1901 = days + kDaysFrom1901To1970;
  const std::int64_t cycle = FloorDivide(days_since_1901, kDaysPerFourYears);
  const std::int64_t day_of_cycle = days_since_1901 - cycle * kDaysPerFourYears;
  const std::int64_t year_of_cycle = day_of_cycle / 365 < 3 ? day_of_cycle / 365 : 3;

  CalendarTime time;
  time.year = static_cast<int>(1 + 4 * cycle + year_of_cycle);
  const int day_of_year = static_cast<int>(day_of_cycle - 365 * year_of_cycle);
  const int leap_day = IsLeapYear(time.year) ? 1 : 0;
  time.month = kMonthOfDay[leap_day][day_of_year];
  time.day = day_of_year - kDaysBeforeMonth[time.month - 1] - (time.month > 2 ? leap_day : 0) + 1;
  time.hour = static_cast<int>(seconds_of_day / 3600);
  time.minute = static_cast<int>((seconds_of_day - std::int64_t{3600} * time.hour) / 60);
  time.second = static_cast<int>(seconds_of_day % 60);
  return time;
}

Timestamp CalendarToTimestamp(const CalendarTime& time) {
  if (time.month < 1 || time.month > 12) RaiseError(error::kIllegalFunctionCall);
  const std::int64_t year = time.year;
  const std::int64_t seconds_of_day =
      3600 * std::int64_t{time.hour} + 60 * std::int64_t{time.minute} + time.second;
  // The leap days between 1970 and the year, counted negative before 1970.
  const std::int64_t leap_days =
      year >= 70 ? MultiplesOfFour(70, year - 1) : -MultiplesOfFour(year, 69);
  std::int64_t days = 365 * year - 25550 + leap_days + kDaysBeforeMonth[time.month - 1] +
                      (std::int64_t{time.day} - 1);
  if (time.month > 2 && IsLeapYear(time.year)) ++days;
  const std::int64_t stamp = 86400 * days + seconds_of_day;
  if (stamp < std::numeric_limits<Timestamp>::min() ||
      stamp > std::numeric_limits<Timestamp>::max()) {
    RaiseError(error::kMathOverflow);
  }
  return static_cast<Timestamp>(stamp);
}

}  // namespace vorn
