#include "text/iso_date.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/local_clock.h"
#include "platform/numbered_error.h"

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

// The number must be from 0 to 99, as it is the index into the table: 7 copies the two characters
// at offset 14, "07".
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
    // A character below '0' wraps round to a huge unsigned value, so the one test against 9
    // catches both sides of the digits. The number may then be nonsense, but it is thrown away at
    // the end.
    const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    not_digit |= digit > 9;
    number = number * 10 + digit;
  }
  return not_digit ? -1 : static_cast<int>(number);
}

// The two digits at `t` as a number; `not_digit` set when either is none.
inline unsigned TwoDigits(const char* t, bool& not_digit) noexcept {
  const unsigned tens = static_cast<unsigned char>(t[0]) - unsigned{'0'};
  const unsigned ones = static_cast<unsigned char>(t[1]) - unsigned{'0'};
  not_digit = not_digit || tens > 9 || ones > 9;
  return tens * 10 + ones;
}

// Takes the whole year and a month already known to be from 1 to 12, since the month indexes the
// table.
constexpr int DaysInMonth(int month, int year) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year - 1900) ? 29 : kDays[month - 1];
}

// The numbers of "YYYY-MM-DD" at `text`, and "HH:MM:SS" at `time` unless it is empty,
// checked to name a real moment; the year whole (1996). A text that is not a digit gives -1,
// which every test refuses.
std::optional<CalendarTime> ReadNumbers(std::string_view date, std::string_view time) noexcept {
  if (date[4] != '-' || date[7] != '-') return std::nullopt;
  CalendarTime numbers;
  numbers.year = Digits(date, 0, 4);
  numbers.month = Digits(date, 5, 2);
  numbers.day = Digits(date, 8, 2);
  if (!time.empty()) {
    if (time[2] != ':' || time[5] != ':') return std::nullopt;
    numbers.hour = Digits(time, 0, 2);
    numbers.minute = Digits(time, 3, 2);
    numbers.second = Digits(time, 6, 2);
  }
  // The order matters: the month is tested before DaysInMonth uses it as an index, and the ||
  // stops at the first failure. A second of 60 is refused, so a leap second is no date.
  if (numbers.year < 0 || numbers.month < 1 || numbers.month > 12 || numbers.day < 1 ||
      numbers.day > DaysInMonth(numbers.month, numbers.year) || numbers.hour < 0 ||
      numbers.hour > 23 || numbers.minute < 0 || numbers.minute > 59 || numbers.second < 0 ||
      numbers.second > 59) {
    return std::nullopt;
  }
  return numbers;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, which over the years
// a stamp holds is the program's own (every fourth year a leap year).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) noexcept {
  // Years are counted from March, which puts the leap day at the end: January and February belong
  // to the year before. For 1970-01-01 the year is 1969, era 4, year 369 of the era and day 306,
  // which comes to 719468 days; taking off the constant gives 0.
  year -= month <= 2 ? 1 : 0;
  // Division rounds toward zero, so a negative year is lowered by 399 first to round down: January
  // of year 0 becomes year -1, which belongs to era -1.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t of_cycle = of_era * 365 + of_era / 4 - of_era / 100 + day_of_year;
  return era * 146097 + of_cycle - 719468;
}

// Days from 1 January 1970 to 1 January of each year from 1901 to 2038.
constexpr auto kDaysBeforeYear = [] {
  std::array<std::int32_t, 138> days{};
  std::int32_t count = 0;
  for (int year = 1970; year < 2038; ++year) {
    days[static_cast<std::size_t>(year - 1901)] = count;
    count += IsLeapYear(year - 1900) ? 366 : 365;
  }
  // The loop stops before 2038, so its entry is stored here: the count then covers every year from
  // 1970 to 2037.
  days[2038 - 1901] = count;
  count = 0;
  for (int year = 1969; year >= 1901; --year) {
    // Going back, a year's own length is taken off before its entry is stored: 1969 gets -365,
    // 1968 gets -731.
    count -= IsLeapYear(year - 1900) ? 366 : 365;
    days[static_cast<std::size_t>(year - 1901)] = count;
  }
  return days;
}();

}  // namespace

char* PutIsoDate(char* out, Timestamp stamp) noexcept {
  return PutIsoCalendar(out, TimestampToCalendar(stamp));
}

// Writes exactly kIsoDateSize characters and no terminating zero, so the caller must have that
// much room at `out`. The whole year must lie from 0 to 9999 to fit the two pairs of digits.
char* PutIsoCalendar(char* out, const CalendarTime& time) noexcept {
  const int year = 1900 + time.year;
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

std::optional<DateText> ReadIsoDate(std::string_view text) noexcept {
  constexpr std::size_t kDateSize = 10;
  if (text.size() == kDateSize) {
    const std::optional<CalendarTime> midnight = ReadNumbers(text, {});
    if (!midnight) return std::nullopt;
    DateText date;
    date.time = *midnight;
    date.time.year -= 1900;
    return date;
  }
  // With this check the fixed positions read below exist; a text of 11 to 18 characters is neither
  // a date alone nor a date with its time.
  if (text.size() < kIsoDateSize || text.size() > kLongestDateText) return std::nullopt;
  const char between = text[kDateSize];
  if (between != 'T' && between != 't' && between != ' ') return std::nullopt;
  const std::optional<CalendarTime> numbers =
      ReadNumbers(text.substr(0, kDateSize), text.substr(kDateSize + 1, 8));
  if (!numbers) return std::nullopt;
  DateText date;
  date.time = *numbers;
  date.time.year -= 1900;
  std::string_view rest = text.substr(kIsoDateSize);
  if (rest.starts_with('.') || rest.starts_with(',')) {
    std::size_t digits = 1;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 1) return std::nullopt;
    // A fraction of zeros loses nothing when dropped, so ".000" leaves this false and ".5" makes
    // it true.
    date.fraction = rest.substr(1, digits - 1).find_first_not_of('0') != std::string_view::npos;
    rest.remove_prefix(digits);
  }
  if (rest.empty()) return date;
  if (rest == "Z" || rest == "z") {
    // An offset of zero is not the same as none: it sends the date through the host's zone rules,
    // while a date without a zone is taken as local already.
    date.offset = 0;
    return date;
  }
  // +HH, +HHMM or +HH:MM.
  if (rest.front() != '+' && rest.front() != '-') return std::nullopt;
  const int sign = rest.front() == '-' ? -1 : 1;
  rest.remove_prefix(1);
  // Stays -1 when the zone has none of the three shapes, such as "+2", and the range test below
  // then refuses it.
  int hours = -1;
  int minutes = 0;
  if (rest.size() == 2) {
    hours = Digits(rest, 0, 2);
  } else if (rest.size() == 4) {
    hours = Digits(rest, 0, 2);
    minutes = Digits(rest, 2, 2);
  } else if (rest.size() == 5 && rest[2] == ':') {
    hours = Digits(rest, 0, 2);
    minutes = Digits(rest, 3, 2);
  }
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return std::nullopt;
  date.offset = sign * (hours * 3600 + minutes * 60);
  return date;
}

bool IsCountSince1970(std::string_view text) noexcept {
  if (text.starts_with('-') || text.starts_with('+')) text.remove_prefix(1);
  const std::size_t point = std::min(text.find('.'), text.size());
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = text.substr(std::min(point + 1, text.size()));
  constexpr std::string_view kDigits = "0123456789";
  return whole.size() >= 9 && whole.size() <= 13 &&
         whole.find_first_not_of(kDigits) == std::string_view::npos &&
         (point == text.size() ||
          (!fraction.empty() && fraction.find_first_not_of(kDigits) == std::string_view::npos));
}

std::optional<CalendarTime> LocalCalendarOf(const DateText& date) {
  if (!date.offset) return date.time;
  const CalendarTime& t = date.time;
  // The offset is taken off to reach universal time: 00:30 on 1 July at +02:00 is 22:30 on 30
  // June.
  const std::int64_t universal =
      DaysFromCivil(1900 + std::int64_t{t.year}, t.month, t.day) * 86400 +
      std::int64_t{t.hour} * 3600 + std::int64_t{t.minute} * 60 + t.second - *date.offset;
  const std::optional<ClockReading> local = LocalTimeAt(universal);
  if (!local) return std::nullopt;
  CalendarTime time;
  time.year = local->year - 1900;
  time.month = local->month;
  time.day = local->day;
  time.hour = local->hour;
  time.minute = local->minute;
  time.second = local->second;
  return time;
}

std::optional<Timestamp> ParseIsoDate(std::string_view text) {
  const std::optional<DateText> date = ReadIsoDate(text);
  if (!date) return std::nullopt;
  const std::optional<CalendarTime> local = LocalCalendarOf(*date);
  // A text that is no date gives an empty result, but a real date outside a stamp's range raises
  // an error, so callers must expect both.
  if (!local || !StampHolds(*local)) RaiseError(error::kMathOverflow);
  return CalendarToTimestamp(*local);
}

bool QuickIsoStamp(std::string_view text, Timestamp& stamp) noexcept {
  if (text.size() != kIsoDateSize) return false;
  const char* t = text.data();
  if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':') return false;
  bool not_digit = false;
  const unsigned year = TwoDigits(t, not_digit) * 100 + TwoDigits(t + 2, not_digit);
  const unsigned month = TwoDigits(t + 5, not_digit);
  const unsigned day = TwoDigits(t + 8, not_digit);
  const unsigned hour = TwoDigits(t + 11, not_digit);
  const unsigned minute = TwoDigits(t + 14, not_digit);
  const unsigned second = TwoDigits(t + 17, not_digit);
  if (not_digit || year <= 1901 || year >= 2038 || month - 1 > 11 || day == 0 || hour > 23 ||
      minute > 59 || second > 59 ||
      day > static_cast<unsigned>(DaysInMonth(static_cast<int>(month), static_cast<int>(year)))) {
    return false;
  }
  const std::int64_t days = kDaysBeforeYear[year - 1901] + kDaysBeforeMonth[month - 1] +
                            (month > 2 && IsLeapYear(static_cast<int>(year) - 1900) ? 1 : 0) +
                            (static_cast<std::int64_t>(day) - 1);
  stamp = static_cast<Timestamp>(days * 86400 + std::int64_t{hour} * 3600 +
                                 std::int64_t{minute} * 60 + second);
  return true;
}

}  // namespace vorn
