/*
 * Pins the conversion between a stamp, a count of seconds from 1970, and a calendar time, in both
 * directions. Tables of known dates fix each direction on its own, and a second group of tests
 * fixes what the way back refuses, with an exception turned into its plain number for comparing.
 * Round trips over edges, random stamps and whole days then tie the two directions together. A
 * walk from day to day checks the calendar against its own month lengths, so that an error shared
 * by both directions would still show.
 */
#include "listfile/calendar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

#include "platform/numbered_error.h"

namespace vorn {
namespace {

// Being 64-bit, it keeps products such as 10957 * kDay in 64 bits; they are narrowed to Timestamp
// only at the call.
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kHour = 3600;

// Month, day, year, hour and minute: what the report shows.
struct Shown {
  // The order is that of the braces in the tables below. Years count from 1900: 70 is 1970, 100 is
  // 2000 and 138 is 2038.
  int month, day, year, hour, minute;
  friend bool operator==(const Shown&, const Shown&) = default;
  // Lets a failed comparison print the date instead of the raw bytes of the struct.
  friend std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << s.month << "/" << s.day << "/" << s.year << " " << s.hour << ":" << s.minute;
  }
};

// Leaves the seconds out, so a stamp anywhere within a minute compares equal to that minute.
Shown ShownFor(Timestamp stamp) {
  const CalendarTime time = TimestampToCalendar(stamp);
  return {time.month, time.day, time.year, time.hour, time.minute};
}

// Checks nothing, so that dates such as 30 February or month 13 reach the conversion as they are.
CalendarTime At(int month, int day, int year, int hour, int minute, int second) {
  CalendarTime time;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  time.month = month;
  time.day = day;
  time.year = year;
  return time;
}

// Gives 0 when the conversion succeeds, its result being dropped. An exception of another type
// passes through and fails the test.
ErrorNumber FailureOf(const CalendarTime& time) {
  try {
    CalendarToTimestamp(time);
  } catch (const NumberedError& failure) {
    return failure.number();
  }
  return 0;
}

TEST(TimestampToCalendar, GivesTheOldCalendarFrom1970To2000) {
  struct Case {
    std::int64_t stamp;
    Shown shown;
  };
  // Day counts can be checked by hand: 789 is 2 * 365 for 1970 and 1971, 31 for January and 28
  // more, which lands on 29 February 1972. 10957 is 30 * 365 plus the 7 leap days from 1972 to
  // 1996.
  const Case cases[] = {
      {0, {1, 1, 70, 0, 0}},
      {365 * kDay - 1, {12, 31, 70, 23, 59}},
      {365 * kDay, {1, 1, 71, 0, 0}},
      {789 * kDay, {2, 29, 72, 0, 0}},
      {790 * kDay, {3, 1, 72, 0, 0}},
      {1095 * kDay + 12 * kHour, {12, 31, 72, 12, 0}},
      {845819130, {10, 20, 96, 13, 45}},  // 13:45:30: the seconds are dropped
      {10957 * kDay - 1, {12, 31, 99, 23, 59}},
      {10957 * kDay, {1, 1, 100, 0, 0}},
      {(10957 + 59) * kDay, {2, 29, 100, 0, 0}},
      {(10957 + 366) * kDay - 1, {12, 31, 100, 23, 59}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownFor(static_cast<Timestamp>(c.stamp)), c.shown) << c.stamp;
  }
}

TEST(TimestampToCalendar, CoversEveryStampBefore1970AndAfter2000) {
  struct Case {
    std::int64_t stamp;
    Shown shown;
  };
  // Stamps below zero must round down, not towards zero: -1 belongs to the last minute of 1969,
  // while exactly -kDay is still 0:00 of that same day and one second less is the day before.
  const Case cases[] = {
      {-1, {12, 31, 69, 23, 59}},
      {-kDay, {12, 31, 69, 0, 0}},
      {-kDay - 1, {12, 30, 69, 23, 59}},
      {std::numeric_limits<Timestamp>::min(), {12, 13, 1, 20, 45}},  // 1901-12-13 20:45:52
      {std::numeric_limits<Timestamp>::max(), {1, 19, 138, 3, 14}},  // 2038-01-19 03:14:07
      {978307200, {1, 1, 101, 0, 0}},                                // 2001
      {1766361600, {12, 22, 125, 0, 0}},                             // 2025-12-22
      {1797928000, {12, 22, 126, 8, 26}},                            // 2026-12-22 08:26:40
      {-2114380800, {1, 1, 3, 0, 0}},                                // 1903
      {-2082844800, {1, 1, 4, 0, 0}},                                // 1904, a leap year
      {-2077660800, {3, 1, 4, 0, 0}},
      {951782400, {2, 29, 100, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownFor(static_cast<Timestamp>(c.stamp)), c.shown) << c.stamp;
  }
}

TEST(CalendarToTimestamp, FollowsTheOldFormula) {
  struct Case {
    CalendarTime time;
    std::int64_t stamp;
  };
  // A day past the end of its month is simply counted on: 30 February 1971 is 365 + 31 + 29 days,
  // or 365 + 60, the same as 2 March.
  const Case cases[] = {
      {At(1, 1, 70, 0, 0, 0), 0},
      {At(12, 31, 70, 23, 59, 59), 365 * kDay - 1},
      {At(1, 1, 71, 0, 0, 0), 365 * kDay},
      {At(2, 29, 72, 0, 0, 0), 789 * kDay},
      {At(3, 1, 72, 0, 0, 0), 790 * kDay},
      {At(10, 20, 96, 13, 45, 30), 845819130},
      {At(10, 20, 96, 24, 0, 0), 845856000},  // hour 24 is the next day's 0:00
      {At(10, 21, 96, 0, 0, 0), 845856000},
      {At(12, 31, 99, 23, 59, 59), 10957 * kDay - 1},
      {At(12, 31, 69, 23, 59, 59), -1},
      {At(2, 30, 71, 0, 0, 0), (365 + 60) * kDay},  // 30 February is 2 March
      {At(12, 13, 1, 20, 45, 52), std::numeric_limits<Timestamp>::min()},
      {At(1, 19, 138, 3, 14, 7), std::numeric_limits<Timestamp>::max()},
      {At(2, 29, 100, 0, 0, 0), 951782400},
      {At(12, 22, 126, 8, 26, 40), 1797928000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CalendarToTimestamp(c.time), c.stamp) << c.stamp;
  }
}

TEST(CalendarToTimestamp, RaisesOverflowOutsideTheStampsRange) {
  EXPECT_EQ(FailureOf(At(1, 1, 0, 0, 0, 0)), error::kMathOverflow);  // 1900
  EXPECT_EQ(FailureOf(At(6, 1, 1, 0, 0, 0)), error::kMathOverflow);  // most of 1901
  // One second below the lowest stamp; the last check of this test shows that the lowest stamp
  // itself still converts.
  EXPECT_EQ(FailureOf(At(12, 13, 1, 20, 45, 51)), error::kMathOverflow);
  EXPECT_EQ(FailureOf(At(1, 19, 138, 3, 14, 8)), error::kMathOverflow);  // 2038
  EXPECT_EQ(FailureOf(At(1, 1, 200, 0, 0, 0)), error::kMathOverflow);
  EXPECT_EQ(FailureOf(At(12, 13, 1, 20, 45, 52)), 0);
}

TEST(CalendarToTimestamp, RefusesAMonthOutsideTheYear) {
  // Unlike a day or an hour too large, which carry over, a month must lie in 1 to 12.
  EXPECT_EQ(FailureOf(At(0, 1, 96, 0, 0, 0)), error::kIllegalFunctionCall);
  EXPECT_EQ(FailureOf(At(13, 1, 96, 0, 0, 0)), error::kIllegalFunctionCall);
  EXPECT_EQ(FailureOf(At(-1, 1, 96, 0, 0, 0)), error::kIllegalFunctionCall);
}

// The two conversions share one calendar: a stamp turned into a calendar time and back is
// the same stamp, less its seconds, on every minute from 1901 to 2038.
void ExpectRoundTrip(std::int64_t stamp) {
  const auto value = static_cast<Timestamp>(stamp);
  CalendarTime time = TimestampToCalendar(value);
  // The remainder of a negative stamp is negative, while its minute was rounded down, so 60 is
  // added: for -1 the remainder is -1 and the second 59. For -60 the remainder is 0 and nothing is
  // added.
  time.second = static_cast<int>(stamp - (stamp / 60) * 60 + (stamp % 60 < 0 ? 60 : 0));
  // A fatal assertion leaves only this helper, so the loops that call it go on to the next stamp.
  ASSERT_EQ(CalendarToTimestamp(time), value) << stamp;
}

TEST(Calendar, BothConversionsAgreeOnEveryStamp) {
  for (const std::int64_t edge :
       {std::int64_t{std::numeric_limits<Timestamp>::min()}, std::int64_t{-1}, std::int64_t{0},
        10957 * kDay - 1, (10957 + 59) * kDay,
        std::int64_t{std::numeric_limits<Timestamp>::max()}}) {
    ExpectRoundTrip(edge);
  }
  // The fixed seed makes a failing stamp come up again on the next run.
  std::mt19937_64 random(20261222);
  std::uniform_int_distribution<std::int64_t> any_stamp(std::numeric_limits<Timestamp>::min(),
                                                        std::numeric_limits<Timestamp>::max());
  for (int i = 0; i < 200000; ++i) ExpectRoundTrip(any_stamp(random));
  // And every day of the whole range, at its first and last second.
  for (std::int64_t day = -24855; day <= 24854; ++day) {
    // The bounds are the whole days that fit in 32 bits: day 24855 begins in range but ends past
    // the largest stamp. The part days at both ends are left to the edges and the random stamps.
    ExpectRoundTrip(day * kDay);
    ExpectRoundTrip(day * kDay + kDay - 1);
  }
}

TEST(Calendar, DaysFollowOneAnotherWithoutGaps) {
  // Walking day by day, the shown date always moves to the next day of the calendar.
  Shown previous = ShownFor(static_cast<Timestamp>(-24855 * kDay));
  // Only midnights are used here, so day 24855 can be included: 24855 * 86400 is 2147472000, still
  // below the maximum of 2147483647.
  for (std::int64_t day = -24854; day <= 24855; ++day) {
    const Shown next = ShownFor(static_cast<Timestamp>(day * kDay));
    // Dividing by 4 is enough for a leap year here, since the one century year in range, 2000, is
    // a leap year.
    const int days_in_month[] = {
        31, previous.year % 4 == 0 ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (previous.day < days_in_month[previous.month - 1]) {
      ASSERT_EQ(next, (Shown{previous.month, previous.day + 1, previous.year, 0, 0})) << day;
    } else if (previous.month < 12) {
      ASSERT_EQ(next, (Shown{previous.month + 1, 1, previous.year, 0, 0})) << day;
    } else {
      ASSERT_EQ(next, (Shown{1, 1, previous.year + 1, 0, 0})) << day;
    }
    previous = next;
  }
}

}  // namespace
}  // namespace vorn
