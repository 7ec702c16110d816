/*
 * Checks the text WriteDatePicture lays out for a calendar time: its exact characters for ordinary
 * and odd numbers, and its greatest length.
 */
#include "formats/report/report_sink.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

std::string Picture(int month, int day, int year, int hour, int minute) {
  CalendarTime time;
  time.month = month;
  time.day = day;
  time.year = year;
  time.hour = hour;
  time.minute = minute;
  char buffer[kLongestDatePicture];
  // The call returns how many characters it wrote, and the string takes just that many, so the
  // buffer needs no terminator.
  return {buffer, WriteDatePicture(buffer, time)};
}

TEST(DatePicture, LaysOutEachNumberInTwoPositionsOrMarksItWithPercent) {
  struct Case {
    int month, day, year, hour, minute;
    const char* shown;
  };
  // -5 fills its two positions and stands unmarked; 100 and -12 need three, so each is written
  // whole after a percent sign.
  const Case cases[] = {
      {3, 5, 96, 9, 7, " 3/ 5/96  9: 7"},
      {10, 20, 96, 13, 45, "10/20/96 13:45"},
      {1, 1, 70, 0, 0, " 1/ 1/70  0: 0"},
      {1, 1, 100, 0, 0, " 1/ 1/%100  0: 0"},
      {12, 22, 126, 8, 26, "12/22/%126  8:26"},
      {12, 31, 69, 23, 59, "12/31/69 23:59"},
      {1, 1, 5, 0, 0, " 1/ 1/ 5  0: 0"},
      {-5, 1, 70, 0, 0, "-5/ 1/70  0: 0"},
      {-12, 1, 70, 0, 0, "%-12/ 1/70  0: 0"},
      {1, 1, 70, -2147483647 - 1, 0, " 1/ 1/70 %-2147483648: 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Picture(c.month, c.day, c.year, c.hour, c.minute), c.shown) << c.shown;
  }
}

TEST(DatePicture, NeverWritesMoreThanItsBound) {
  const int worst = -2147483647 - 1;
  // The lowest int takes 12 characters with its percent sign; five of them and four separators
  // make 64.
  EXPECT_EQ(Picture(worst, worst, worst, worst, worst).size(), kLongestDatePicture);
}

}  // namespace
}  // namespace vorn
