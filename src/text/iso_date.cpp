#include "text/iso_date.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace vorn {

namespace {

// "00" to "99".
constexpr auto kTwoDigits = [] {
  std::array<char, 200> table{};
  for (std::size_t n = 0; n < 100; ++n) {
    table[2 * n] = static_cast<char>('0' + n / 10);
    table[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return table;
}();

char* PutTwoDigits(char* out, int number) {
  std::memcpy(out, &kTwoDigits[2 * static_cast<std::size_t>(number)], 2);
  return out + 2;
}

// The number written in `text` from `start`, `count` digits; -1 when one is not a digit.
// Without a branch for each digit.
int Digits(std::string_view text, std::size_t start, std::size_t count) {
  unsigned number = 0;
  bool not_digit = false;
  for (std::size_t i = start; i < start + count; ++i) {
    const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    not_digit |= digit > 9;
    number = number * 10 + digit;
  }
  return not_digit ? -1 : static_cast<int>(number);
}

constexpr int DaysInMonth(int month, int year) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year - 1900) ? 29 : kDays[month - 1];
}

// The one reading of the picture, its year whole (1996); with kBlankForT a blank may stand
// for the "T". A text that is not a digit gives -1, which every test refuses.
template <bool kBlankForT>
std::optional<CalendarTime> ReadPicture(std::string_view text) noexcept {
  if (text.size() != kIsoDateSize) return std::nullopt;
  const char* t = text.data();
  const bool t_or_blank = t[10] == 'T' || (kBlankForT && t[10] == ' ');
  if (t[4] != '-' || t[7] != '-' || !t_or_blank || t[13] != ':' || t[16] != ':') {
    return std::nullopt;
  }
  CalendarTime time;
  time.year = Digits(text, 0, 4);
  time.month = Digits(text, 5, 2);
  time.day = Digits(text, 8, 2);
  time.hour = Digits(text, 11, 2);
  time.minute = Digits(text, 14, 2);
  time.second = Digits(text, 17, 2);
  if (time.year < 0 || time.month < 1 || time.month > 12 || time.day < 1 ||
      time.day > DaysInMonth(time.month, time.year) || time.hour < 0 || time.hour > 23 ||
      time.minute < 0 || time.minute > 59 || time.second < 0 || time.second > 59) {
    return std::nullopt;
  }
  return time;
}

// Days from 1 January 1970 to 1 January of each year from 1901 to 2038.
constexpr auto kDaysBeforeYear = [] {
  std::array<std::int32_t, 138> days{};
  std::int32_t count = 0;
  for (int year = 1970; year < 2038; ++year) {
    days[static_cast<std::size_t>(year - 1901)] = count;
    count += IsLeapYear(year - 1900) ? 366 : 365;
  }
  days[2038 - 1901] = count;
  count = 0;
  for (int year = 1969; year >= 1901; --year) {
    count -= IsLeapYear(year - 1900) ? 366 : 365;
    days[static_cast<std::size_t>(year - 1901)] = count;
  }
  return days;
}();

}  // namespace

char* PutIsoDate(char* out, Timestamp stamp) noexcept {
  const CalendarTime time = TimestampToCalendar(stamp);
  const int year = 1900 + time.year;  // 1901 to 2038
  out = PutTwoDigits(out, year / 100);
  out = PutTwoDigits(out, year % 100);
  *out++ = '-';
  out = PutTwoDigits(out, time.month);
  *out++ = '-';
  out = PutTwoDigits(out, time.day);
  *out++ = 'T';
  out = PutTwoDigits(out, time.hour);
  *out++ = ':';
  out = PutTwoDigits(out, time.minute);
  *out++ = ':';
  return PutTwoDigits(out, time.second);
}

std::optional<CalendarTime> ReadIsoDate(std::string_view text) noexcept {
  std::optional<CalendarTime> time = ReadPicture<true>(text);
  if (time) time->year -= 1900;
  return time;
}

std::optional<Timestamp> ParseIsoDate(std::string_view text) {
  const std::optional<CalendarTime> time = ReadIsoDate(text);
  if (!time) return std::nullopt;
  return CalendarToTimestamp(*time);
}

std::optional<Timestamp> QuickIsoStamp(std::string_view text) noexcept {
  const std::optional<CalendarTime> time = ReadPicture<false>(text);
  if (!time || time->year <= 1901 || time->year >= 2038) return std::nullopt;
  const std::int64_t days = kDaysBeforeYear[static_cast<std::size_t>(time->year - 1901)] +
                            kDaysBeforeMonth[static_cast<std::size_t>(time->month - 1)] +
                            (time->month > 2 && IsLeapYear(time->year - 1900) ? 1 : 0) +
                            (time->day - 1);
  return static_cast<Timestamp>(days * 86400 + std::int64_t{time->hour} * 3600 +
                                std::int64_t{time->minute} * 60 + time->second);
}

}  // namespace vorn
