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

TEST(StoreCutOrFill, CutsToTheWidthOrFillsWithBlanks) {
  ListRecord entry;
  entry.bytes.fill('#');
  StoreCutOrFill(entry, kPhoneNumber, "1234567890123456789012345");
  EXPECT_EQ(entry.Characters(kPhoneNumber), "12345678901234567890");
  StoreCutOrFill(entry, kMaxModemSpeed, "");
  EXPECT_EQ(entry.Characters(kMaxModemSpeed), "    ");
  StoreCutOrFill(entry, kAddedBy, kAddedByStamp);
  EXPECT_EQ(entry.Characters(kAddedBy), "VORN v1.10.CW" + std::string(23, ' '));
  EXPECT_EQ(entry.bytes[kSystemName.offset], '#');  // nothing spills into the next field
}

TEST(TrimmedLength, CountsUpToTheLastCharacterThatIsNotABlank) {
  struct Case {
    std::string text;
    std::size_t length;
  };
  const Case cases[] = {
      {"", 0},
      {"    ", 0},
      {"2400", 4},
      {"  abc", 5},
      {"abc\t", 4},
      {"a b  ", 3},
      {"\t", 1},
      {"x", 1},
      {"The Copper Lantern" + std::string(12, ' '), 18},  // a whole area of 30
      {std::string(36, ' '), 0},
      {std::string(20, '9'), 20},
      {"x" + std::string(35, ' '), 1},
      {std::string(17, ' ') + "y" + std::string(12, ' '), 18},
      {std::string(15, ' ') + "z" + std::string(16, ' '), 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimmedLength(c.text), c.length) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace vorn
