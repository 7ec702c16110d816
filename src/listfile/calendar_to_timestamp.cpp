#include "listfile/calendar.h"
#include "listfile/floor_divide.h"

#include <limits>

#include "platform/numbered_error.h"

namespace vorn {

namespace {

// How many years from `first` to `last`, both included, are divisible by 4.
constexpr std::int64_t MultiplesOfFour(std::int64_t first, std::int64_t last) {
  return first > last ? 0 : FloorDivide(last, 4) - FloorDivide(first - 1, 4);
}

}  // namespace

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
