#include "convert/entry_text.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "convert/raw_import.h"
#include "listfile/calendar.h"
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

std::string CharacterName(char32_t character) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string name = "U+";
  const int digits = character > 0xFFFF ? 6 : 4;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    name += kHex[(character >> shift) & 0xF];
  return name;
}

}  // namespace

std::optional<Column> ColumnNamed(std::string_view name) noexcept {
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    if (kColumnNames[i] == name) return static_cast<Column>(i);
  }
  return std::nullopt;
}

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

namespace {

// The calendar time of a text of the picture YYYY-MM-DDTHH:MM:SS (a blank for the T), or
// nothing when it is none or names no real moment.
std::optional<CalendarTime> ReadIsoCalendar(std::string_view text) {
  if (text.size() != kIsoDateSize || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  const int year = Digits(text, 0, 4);
  const int month = Digits(text, 5, 2);
  const int day = Digits(text, 8, 2);
  CalendarTime time;
  time.hour = Digits(text, 11, 2);
  time.minute = Digits(text, 14, 2);
  time.second = Digits(text, 17, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year) ||
      time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
      time.second > 59) {
    return std::nullopt;
  }
  time.month = month;
  time.day = day;
  time.year = year - 1900;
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

// The stamp of a date in the writers' own picture, YYYY-MM-DDTHH:MM:SS, of a year from
// 1902 to 2037 (where every moment has a stamp), found with a table instead of the
// calendar's arithmetic; nothing for any other text, which the full reading then decides.
// Most dates of most files are such.
std::optional<Timestamp> QuickIsoStamp(std::string_view text) noexcept {
  if (text.size() != kIsoDateSize) return std::nullopt;
  const char* t = text.data();
  if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':') {
    return std::nullopt;
  }
  const int year = Digits(text, 0, 4);
  const int month = Digits(text, 5, 2);
  const int day = Digits(text, 8, 2);
  const int hour = Digits(text, 11, 2);
  const int minute = Digits(text, 14, 2);
  const int second = Digits(text, 17, 2);
  // A text that is not a digit gives -1, which every test below refuses.
  if (year <= 1901 || year >= 2038 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(month, year) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59) {
    return std::nullopt;
  }
  const std::int64_t days = kDaysBeforeYear[static_cast<std::size_t>(year - 1901)] +
                            kDaysBeforeMonth[static_cast<std::size_t>(month - 1)] +
                            (month > 2 && IsLeapYear(year - 1900) ? 1 : 0) + (day - 1);
  return static_cast<Timestamp>(days * 86400 + std::int64_t{hour} * 3600 +
                                std::int64_t{minute} * 60 + second);
}

}  // namespace

std::optional<Timestamp> ParseIsoDate(std::string_view text) {
  const std::optional<CalendarTime> time = ReadIsoCalendar(text);
  if (!time) return std::nullopt;
  return CalendarToTimestamp(*time);
}

Timestamp ImportStamp::Get() {
  if (!stamp_) stamp_ = StampFromClock(ReadLocalClock());
  return *stamp_;
}

void EntryBuilder::Begin(std::uint64_t number) {
  number_ = number;
  given_.reset();
  area_given_.reset();
  untold_given_.reset();
  unlike_area_.reset();
}

AreaFiller& EntryBuilder::BeginText(Column column) {
  current_ = column;
  const CountedText field = FieldOf(column);
  // A field whose whole area was given keeps it; its text goes aside, to be compared.
  char* area = scratch_.data();
  if (area_given_[static_cast<std::size_t>(column)]) {
    std::memset(area, ' ', field.capacity);
  } else {
    area = BlankArea(entry_, field);
  }
  filler_.Begin(area, field.capacity);
  return filler_;
}

void EntryBuilder::EndText() {
  const AreaFiller::Result result = filler_.Finish();
  const auto index = static_cast<std::size_t>(current_);
  if (area_given_[index]) {
    // A text the field could not hold as it stands says more than any area.
    if (LostSomething(result)) {
      unlike_area_.set(index);
    } else {
      CompareWithArea(current_, scratch_.data());
    }
    return;
  }
  SetTrimmedLength(entry_, FieldOf(current_));
  given_.set(index);
  // An area given after the text makes what the text lost moot.
  Defer(result, current_);
}

void EntryBuilder::AreaBegins(Column column) {
  const CountedText field = FieldOf(column);
  // A text given before the area is kept aside to be compared with it.
  const auto index = static_cast<std::size_t>(column);
  if (given_[index]) {
    std::memcpy(scratch_.data(), entry_.Characters(field).data(), field.capacity);
    // What the text lost is moot now, but a text the field could not hold as it stands
    // says more than any area.
    if (untold_given_[index]) {
      unlike_area_.set(index);
      given_.reset(index);
    }
  }
  area_given_.set(index);
  untold_given_.reset(index);
}

void EntryBuilder::AreaEnds(Column column) {
  const auto index = static_cast<std::size_t>(column);
  if (given_[index]) {
    given_.reset(index);
    CompareWithArea(column, scratch_.data());
  }
}

void EntryBuilder::CompareWithArea(Column column, const char* text) {
  const CountedText field = FieldOf(column);
  std::string_view written(text, field.capacity);
  written = written.substr(0, written.find_last_not_of(' ') + 1);
  std::string_view area = TextOf(entry_, field);
  area = area.substr(0, area.find_last_not_of(' ') + 1);
  if (written != area) unlike_area_.set(static_cast<std::size_t>(column));
}

AreaFiller& EntryBuilder::BeginArea(Column column) {
  current_ = column;
  const CountedText field = FieldOf(column);
  area_given_.set(static_cast<std::size_t>(column));
  filler_.Begin(BlankArea(entry_, field), field.capacity);
  return filler_;
}

void EntryBuilder::SetLengthByte(Column column, unsigned length_byte) {
  area_given_.set(static_cast<std::size_t>(column));
  entry_.SetLengthByte(FieldOf(column), static_cast<std::uint8_t>(length_byte));
}

void EntryBuilder::EndArea() { Defer(filler_.Finish(), current_); }

bool EntryBuilder::LostSomething(const AreaFiller::Result& result) noexcept {
  return result.cut || result.without_byte != 0 || result.not_utf8;
}

void EntryBuilder::Defer(const AreaFiller::Result& result, Column column) {
  if (!LostSomething(result)) return;
  untold_[static_cast<std::size_t>(column)] = result;
  untold_given_.set(static_cast<std::size_t>(column));
}

bool EntryBuilder::SetQuickDate(Column column, std::string_view text) noexcept {
  const std::optional<Timestamp> stamp = QuickIsoStamp(text);
  if (!stamp) return false;
  entry_.SetStamp(DateOffsetOf(column), *stamp);
  given_.set(static_cast<std::size_t>(column));
  return true;
}

void EntryBuilder::SetDate(Column column, std::string_view text) {
  if (SetQuickDate(column, text)) return;
  const std::optional<CalendarTime> time = ReadIsoCalendar(text);
  if (!time) {
    RaiseError(error::kBadFileMode, subject_,
               "entry " + std::to_string(number_) + ", " + std::string(NameOf(column)) +
                   ": not a date (YYYY-MM-DDTHH:MM:SS): \"" +
                   std::string(text.substr(0, kDateShownRefused)) + "\"");
  }
  // Texts of one picture compare as the moments they spell; only the first and last
  // years need the comparison.
  std::array<char, kIsoDateSize> moment{};
  std::memcpy(moment.data(), text.data(), kIsoDateSize);
  moment[10] = 'T';
  const std::string_view picture(moment.data(), moment.size());
  if ((time->year <= 1 || time->year >= 138) &&
      (picture < kEarliestIsoDate || picture > kLatestIsoDate)) {
    RaiseError(error::kMathOverflow, subject_,
               "entry " + std::to_string(number_) + ", " + std::string(NameOf(column)) + ": " +
                   std::string(picture) + " is not from " + std::string(kEarliestIsoDate) + " to " +
                   std::string(kLatestIsoDate) + ", the moments a list can hold");
  }
  entry_.SetStamp(DateOffsetOf(column), CalendarToTimestamp(*time));
  given_.set(static_cast<std::size_t>(column));
}

const ListRecord& EntryBuilder::Finish() {
  // Most entries give every column and lose nothing.
  if (IsWhole()) return entry_;
  if (untold_given_.any() || unlike_area_.any()) {
    for (std::size_t i = 0; i < kColumnCount; ++i) {
      const auto column = static_cast<Column>(i);
      if (untold_given_[i]) Tell(untold_[i], column);
      if (unlike_area_[i]) {
        warnings_.Warn(Loss::kTextUnlikeArea, subject_, number_, NameOf(column),
                       "the text says otherwise than the field's area");
      }
    }
  }
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    if (given_[i] || area_given_[i]) continue;
    const auto column = static_cast<Column>(i);
    if (IsDate(column)) {
      entry_.SetStamp(DateOffsetOf(column), stamp_.Get());
    } else {
      StoreText(entry_, FieldOf(column), column == Column::kAddedBy ? kAddedByStamp : "");
    }
  }
  return entry_;
}

void EntryBuilder::Tell(const AreaFiller::Result& result, Column column) {
  const std::string_view field = NameOf(column);
  if (result.cut) {
    warnings_.Warn(Loss::kTextCut, subject_, number_, field,
                   "a text of " + std::to_string(result.characters) +
                       " characters for a field of " + std::to_string(FieldOf(column).capacity));
  }
  if (result.without_byte != 0) {
    warnings_.Warn(Loss::kNoByteForCharacter, subject_, number_, field,
                   CharacterName(result.without_byte) + " has no byte in code page 437");
  }
  if (result.not_utf8) {
    warnings_.Warn(Loss::kNotUtf8, subject_, number_, field, "bytes that are not UTF-8");
  }
}

}  // namespace vorn
