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

// The month and the day of the month of every day of the year (counted from 0), in a
// common and in a leap year.
struct MonthAndDay {
  std::uint8_t month;
  std::uint8_t day;
};
constexpr auto kMonthAndDay = [] {
  std::array<std::array<MonthAndDay, 366>, 2> dates{};
  for (int leap = 0; leap < 2; ++leap) {
    for (int month = 1, day = 0; day < 365 + leap; ++day) {
      while (month < 12 && day >= kDaysBeforeMonth[month] + (month >= 2 ? leap : 0)) ++month;
      const int first = kDaysBeforeMonth[month - 1] + (month > 2 ? leap : 0);
      dates[leap][day] = {static_cast<std::uint8_t>(month),
                          static_cast<std::uint8_t>(day - first + 1)};
    }
  }
  return dates;
}();

// How many years from `first` to `last`, both included, are divisible by 4.
constexpr std::int64_t MultiplesOfFour(std::int64_t first, std::int64_t last) {
  return first > last ? 0 : FloorDivide(last, 4) - FloorDivide(first - 1, 4);
}

}  // namespace

CalendarTime TimestampToCalendar(Timestamp stamp) {
  // Counted from 1 January 1901, the first day of a run of four years that ends in a leap
  // year: every stamp lies after it, so that whole days are counted down (the second before
  // 1970 is the last second of 31 December 1969) and every division is of unsigned numbers
  // by constants, which costs a multiplication.
  const auto since_1901 =
      static_cast<std::uint64_t>(std::int64_t{stamp} + kDaysFrom1901To1970 * kSecondsPerDay);
  const auto days = static_cast<std::uint32_t>(since_1901 / kSecondsPerDay);
  const auto seconds_of_day =
      static_cast<std::uint32_t>(since_1901 - std::uint64_t{days} * kSecondsPerDay);

  const std::uint32_t cycle = days / kDaysPerFourYears;
  const std::uint32_t day_of_cycle = days - cycle * kDaysPerFourYears;
  const std::uint32_t year_of_cycle = day_of_cycle / 365 < 3 ? day_of_cycle / 365 : 3;

  CalendarTime time;
  time.year = static_cast<int>(1 + 4 * cycle + year_of_cycle);
  const auto day_of_year = static_cast<int>(day_of_cycle - 365 * year_of_cycle);
  const MonthAndDay date =
      kMonthAndDay[IsLeapYear(time.year) ? 1 : 0][static_cast<std::size_t>(day_of_year)];
  time.month = date.month;
  time.day = date.day;
  const std::uint32_t minutes = seconds_of_day / 60;
  time.hour = static_cast<int>(minutes / 60);
  time.minute = static_cast<int>(minutes % 60);
  time.second = static_cast<int>(seconds_of_day - minutes * 60);
  return time;
}

bool StampHolds(const CalendarTime& time) noexcept {
  const auto key = [](const CalendarTime& t) {
    return std::array{t.year, t.month, t.day, t.hour, t.minute, t.second};
  };
  constexpr CalendarTime kEarliest{20, 45, 52, 12, 13, 1};
  constexpr CalendarTime kLatest{3, 14, 7, 1, 19, 138};
  return key(time) >= key(kEarliest) && key(time) <= key(kLatest);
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
