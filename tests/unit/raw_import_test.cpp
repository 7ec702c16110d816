#include "convert/raw_import.h"

#include <gtest/gtest.h>

#include "listfile/calendar.h"
#include "platform/numbered_error.h"

namespace vorn {
namespace {

ClockReading Clock(int year, int month, int day, int hour, int minute, int second,
                   std::int32_t nanoseconds = 0) {
  return {year, month, day, hour, minute, second, nanoseconds};
}

TEST(StampFromClock, TakesTheNearestSecondOfTheFullYear) {
  struct Case {
    ClockReading reading;
    std::int64_t stamp;
  };
  const Case cases[] = {
      {Clock(1996, 10, 20, 13, 45, 30), 845819130},
      {Clock(1996, 10, 20, 13, 45, 30, 499'999'999), 845819130},
      {Clock(1996, 10, 20, 13, 45, 30, 500'000'000), 845819131},
      {Clock(1996, 10, 20, 13, 45, 59, 600'000'000), 845819160},  // carries into the minute
      {Clock(1996, 10, 20, 13, 59, 59, 600'000'000), 845820000},  // and into the hour
      {Clock(1996, 10, 20, 23, 59, 59, 700'000'000), 845856000},  // hour 24: the next day
      {Clock(1999, 12, 31, 23, 59, 59, 600'000'000), 946684800},
      {Clock(2000, 1, 1, 0, 0, 0), 946684800},       // no longer an overflow
      {Clock(2026, 12, 22, 8, 26, 40), 1797928000},  // 2026, not 1926
      {Clock(2038, 1, 19, 3, 14, 7), 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(StampFromClock(c.reading), c.stamp) << c.stamp;
}

TEST(StampFromClock, OverflowsFromTheFirstMomentAStampCannotHold) {
  for (const ClockReading& reading :
       {Clock(2038, 1, 19, 3, 14, 8), Clock(2038, 1, 19, 3, 14, 7, 500'000'000),
        Clock(2100, 1, 1, 0, 0, 0)}) {
    try {
      StampFromClock(reading);
      ADD_FAILURE() << reading.year;
    } catch (const NumberedError& failure) {
      EXPECT_EQ(failure.number(), error::kMathOverflow);
    }
  }
}

TEST(RawImport, NamesItselfAsWhoAddedEachEntry) { EXPECT_EQ(kAddedByStamp, "VORN v1.10.CW"); }

}  // namespace
}  // namespace vorn
