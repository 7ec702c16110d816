#include "text/entry_builder.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "listfile/calendar.h"
#include "platform/numbered_error.h"
#include "text/iso_date.h"

namespace vorn {

namespace {

std::string CharacterName(char32_t character) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string name = "U+";
  const int digits = character > 0xFFFF ? 6 : 4;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    name += kHex[(character >> shift) & 0xF];
  return name;
}

}  // namespace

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
  const std::optional<CalendarTime> time = ReadIsoDate(text);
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
