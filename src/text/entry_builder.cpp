#include "text/entry_builder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "listfile/calendar.h"
#include "platform/numbered_error.h"
#include "text/iso_date.h"
#include "text/message_text.h"

namespace vorn {

namespace {

// Writes the code point in four digits or, above FFFF, in six: 0x20AC gives U+20AC and 0x1F600
// gives U+01F600.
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
  text_aside_.reset();
  text_lost_.reset();
  area_lost_.reset();
  unlike_area_.reset();
  fraction_.reset();
  past_area_.reset();
}

AreaFiller& EntryBuilder::BeginText(Column column) {
  current_ = column;
  const auto index = static_cast<std::size_t>(column);
  const CountedText field = FieldOf(column);
  // A field whose whole area was given keeps it; its text goes aside, to be compared.
  char* area = nullptr;
  if (area_given_[index]) {
    area = aside_[index].data();
    std::memset(area, ' ', field.capacity);
  } else {
    area = BlankArea(entry_, field);
  }
  current_area_ = area;
  // The speed comes through a room of its own, to be seen whole before it is fitted.
  if (column == Column::kSpeed) {
    filler_.Begin(speed_room_.data(), speed_room_.size());
  } else {
    filler_.Begin(area, field.capacity);
  }
  return filler_;
}

void EntryBuilder::EndText() {
  const auto index = static_cast<std::size_t>(current_);
  text_result_[index] = filler_.Finish();
  if (current_ == Column::kSpeed) FitNumber(current_area_);
  text_lost_[index] = LostSomething(text_result_[index]);
  if (area_given_[index]) {
    text_aside_.set(index);
    unlike_area_[index] = UnlikeArea(index);
    return;
  }
  SetTrimmedLength(entry_, FieldOf(current_));
  given_.set(index);
}

void EntryBuilder::Forget(Column column) {
  const auto index = static_cast<std::size_t>(column);
  given_.reset(index);
  text_aside_.reset(index);
  text_lost_.reset(index);
  unlike_area_.reset(index);
  fraction_.reset(index);
}

void EntryBuilder::AreaBegins(Column column) {
  const auto index = static_cast<std::size_t>(column);
  // A text given before the area is put aside, to be compared with it.
  if (given_[index]) {
    const CountedText field = FieldOf(column);
    std::memcpy(aside_[index].data(), entry_.Characters(field).data(), field.capacity);
    // The bit moves from given_ to text_aside_, which is how ForgetArea later knows there is a
    // text to put back.
    given_.reset(index);
    text_aside_.set(index);
  }
  area_given_.set(index);
}

AreaFiller& EntryBuilder::BeginArea(Column column) {
  current_ = column;
  const CountedText field = FieldOf(column);
  area_given_.set(static_cast<std::size_t>(column));
  filler_.Begin(BlankArea(entry_, field), field.capacity);
  return filler_;
}

void EntryBuilder::EndArea() {
  const auto index = static_cast<std::size_t>(current_);
  area_result_[index] = filler_.Finish();
  area_lost_[index] = LostSomething(area_result_[index]);
}

void EntryBuilder::SetLengthByte(Column column, unsigned length_byte) {
  const auto index = static_cast<std::size_t>(column);
  area_given_.set(index);
  past_area_[index] = length_byte > FieldOf(column).capacity;
  entry_.SetLengthByte(FieldOf(column), static_cast<std::uint8_t>(length_byte));
}

// A text that came before the area is compared here, once the area's characters and length byte
// are in place; one that comes after is compared by EndText.
void EntryBuilder::AreaEnds(Column column) {
  const auto index = static_cast<std::size_t>(column);
  if (text_aside_[index]) unlike_area_[index] = UnlikeArea(index);
}

void EntryBuilder::ForgetArea(Column column) {
  const auto index = static_cast<std::size_t>(column);
  if (!area_given_[index]) return;
  unlike_area_.reset(index);
  if (text_aside_[index]) {
    TextTakesAreasPlace(index);
  } else {
    area_given_.reset(index);
    area_lost_.reset(index);
    past_area_.reset(index);
  }
}

void EntryBuilder::TextTakesAreasPlace(std::size_t column) {
  area_given_.reset(column);
  area_lost_.reset(column);
  past_area_.reset(column);
  const CountedText field = FieldOf(static_cast<Column>(column));
  std::memcpy(BlankArea(entry_, field), aside_[column].data(), field.capacity);
  SetTrimmedLength(entry_, field);
  text_aside_.reset(column);
  given_.set(column);
}

bool EntryBuilder::UnlikeArea(std::size_t column) const {
  // A text the field could not hold as it stands says more than any area.
  if (text_lost_[column]) return true;
  // The text as the writer writes it is the area's first length byte's worth of bytes,
  // trailing blanks and all: the text given must be those bytes, no more and no fewer.
  const CountedText field = FieldOf(static_cast<Column>(column));
  const std::string_view area = TextOf(entry_, field);
  const std::size_t given = text_result_[column].characters;
  return given != area.size() || std::memcmp(aside_[column].data(), area.data(), given) != 0;
}

void EntryBuilder::FitNumber(char* area) {
  AreaFiller::Result& result = text_result_[static_cast<std::size_t>(Column::kSpeed)];
  constexpr std::size_t kCapacity = kMaxModemSpeed.capacity;
  std::string_view text(speed_room_.data(), std::min(result.characters, speed_room_.size()));
  if (result.characters > kCapacity && result.characters <= speed_room_.size() &&
      result.without_byte == 0 && !result.not_utf8) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    if (point != std::string_view::npos && !whole.empty() && point + 1 < text.size() &&
        whole.find_first_not_of("0123456789") == std::string_view::npos &&
        text.find_first_not_of('0', point + 1) == std::string_view::npos) {
      text = whole;
      result.characters = whole.size();
    }
  }
  std::memcpy(area, text.data(), std::min(text.size(), kCapacity));
  result.cut = result.characters > kCapacity;
}

bool EntryBuilder::HoldsZerosOnly() const noexcept {
  return entry_.LengthByte(kPhoneNumber) == 0 &&
         std::all_of(entry_.bytes.begin(), entry_.bytes.end(), [](char c) { return c == 0; });
}

void EntryBuilder::TellDamage() {
  if (area_given_[static_cast<std::size_t>(Column::kPhone)] && HoldsZerosOnly()) {
    warnings_.Warn(Loss::kDamagedEntry, subject_, number_, "", "an entry of zero bytes only");
    return;
  }
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    if (!past_area_[i] || !area_given_[i]) continue;
    const auto column = static_cast<Column>(i);
    const CountedText field = FieldOf(column);
    warnings_.Warn(Loss::kDamagedEntry, subject_, number_, NameOf(column),
                   "a length byte of " + std::to_string(entry_.LengthByte(field)) +
                       " for an area of " + std::to_string(field.capacity));
  }
}

bool EntryBuilder::LostSomething(const AreaFiller::Result& result) noexcept {
  return result.cut || result.without_byte != 0 || result.not_utf8;
}

bool EntryBuilder::SetQuickDate(Column column, std::string_view text) noexcept {
  Timestamp stamp = 0;
  if (!QuickIsoStamp(text, stamp)) return false;
  const auto index = static_cast<std::size_t>(column);
  entry_.SetStamp(DateOffsetOf(column), stamp);
  given_.set(index);
  fraction_.reset(index);
  return true;
}

void EntryBuilder::Refuse(ErrorNumber number, Column column, const std::string& what) const {
  RaiseError(number, subject_,
             "entry " + std::to_string(number_) + ", " + std::string(NameOf(column)) + ": " + what);
}

void EntryBuilder::SetDate(Column column, std::string_view text, bool cut) {
  if (!cut && SetQuickDate(column, text)) return;
  const std::optional<DateText> date = cut ? std::nullopt : ReadIsoDate(text);
  if (!date) {
    std::string what = "not a date (YYYY-MM-DDTHH:MM:SS): \"";
    AppendFromData(what, text, cut);
    what.append("\"");
    if (!cut && IsCountSince1970(text)) {
      what.append(
          " is a number of seconds or milliseconds since 1970, as pandas' to_json writes dates "
          "unless given date_format=\"iso\"");
    }
    Refuse(error::kBadFileMode, column, what);
  }
  const std::optional<CalendarTime> local = LocalCalendarOf(*date);
  if (!local || !StampHolds(*local)) {
    // The text as given: the moment it names, in local time, may have a year of five digits.
    std::string what = "\"";
    AppendFromData(what, text);
    Refuse(error::kMathOverflow, column,
           what.append("\" is not from ")
               .append(kEarliestIsoDate)
               .append(" to ")
               .append(kLatestIsoDate)
               .append(", the moments a list can hold"));
  }
  const auto index = static_cast<std::size_t>(column);
  entry_.SetStamp(DateOffsetOf(column), CalendarToTimestamp(*local));
  given_.set(index);
  fraction_[index] = date->fraction;
}

const ListRecord& EntryBuilder::Finish() {
  // Most entries give every column and lose nothing.
  if (IsWhole()) return entry_;
  // A text edited beside its area is what the user asked for.
  for (std::size_t i = 0; unlike_area_.any() && i < kColumnCount; ++i) {
    if (unlike_area_[i]) TextTakesAreasPlace(i);
  }
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const auto column = static_cast<Column>(i);
    // What a text lost is moot when an area takes its field's place.
    if (area_given_[i] ? area_lost_[i] : text_lost_[i]) {
      Tell(area_given_[i] ? area_result_[i] : text_result_[i], column);
    }
    if (fraction_[i]) {
      warnings_.Warn(Loss::kFractionOfSecond, subject_, number_, NameOf(column),
                     "a fraction of a second, which a list does not hold");
    }
  }
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    if (given_[i] || area_given_[i]) continue;
    const auto column = static_cast<Column>(i);
    if (IsDate(column)) {
      entry_.SetStamp(DateOffsetOf(column), stamp_.Get(subject_));
    } else {
      StoreText(entry_, FieldOf(column), column == Column::kAddedBy ? stamp_.added_by() : "");
    }
  }
  if (past_area_.any() || area_given_[static_cast<std::size_t>(Column::kPhone)]) TellDamage();
  return entry_;
}

// The three losses are tested independently, so one text may draw three warnings. Of the
// characters without a byte, just the one kept in the result is named.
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
