#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "convert/code_page.h"
#include "listfile/entry_stream.h"
#include "listfile/list_record.h"

namespace vorn {

// An entry as the text formats (CSV, JSON Lines) name its values: nine columns, in this
// order. The texts are as their length bytes give them, the dates ISO 8601 local date and
// time without zone (the stamps carry none): 1996-10-20T13:45:30.
enum class Column {
  kPhone,
  kSystem,
  kSysop,
  kDescription,
  kSpeed,
  kSoftware,
  kFirstRecorded,
  kLastEdited,
  kAddedBy,
};
inline constexpr std::size_t kColumnCount = 9;
inline constexpr std::array<std::string_view, kColumnCount> kColumnNames{
    "phone",    "system",         "sysop",       "description", "speed",
    "software", "first_recorded", "last_edited", "added_by"};

std::optional<Column> ColumnNamed(std::string_view name) noexcept;
constexpr std::string_view NameOf(Column column) {
  return kColumnNames[static_cast<std::size_t>(column)];
}
constexpr bool IsDate(Column column) {
  return column == Column::kFirstRecorded || column == Column::kLastEdited;
}
// The text field of a column that is not a date.
// In the order of the columns; the dates have no text field.
inline constexpr std::array<CountedText, kColumnCount> kColumnFields{
    kPhoneNumber, kSystemName, kSysopName, kDescription, kMaxModemSpeed,
    kSoftware,    {0, 0},      {0, 0},     kAddedBy};
constexpr CountedText FieldOf(Column column) noexcept {
  return kColumnFields[static_cast<std::size_t>(column)];
}
constexpr std::size_t DateOffsetOf(Column column) noexcept {
  return column == Column::kFirstRecorded ? kFirstDateRecorded : kLastDateEdited;
}

// A field's text as its length byte gives it: the first L bytes of its area, the whole
// area when L is larger.
inline std::string_view TextOf(const ListRecord& entry, CountedText field) {
  const std::size_t length = entry.LengthByte(field);
  return entry.Characters(field).substr(0, length < field.capacity ? length : field.capacity);
}

// Whether the field is all its text says: the length byte within the area, blanks after
// the text, and no blank at its end (what the write rule makes of the text). `classes` are
// the entry's.
inline bool HoldsOnlyItsText(const ListRecord& entry, CountedText field,
                             const BlockClasses& classes) noexcept {
  // The write rule's length byte is where the text ends before its trailing blanks.
  return classes.TrimmedLengthAt(field.characters(), field.capacity) == entry.LengthByte(field);
}

// A bit for each column (1 << its number) whose field holds more than its text.
inline unsigned ColumnsBeyondTheirTexts(const ListRecord& entry,
                                        const BlockClasses& classes) noexcept {
  // Unrolled, so that each field's place in the entry is known when compiled.
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (
        (IsDate(Column(I)) || HoldsOnlyItsText(entry, kColumnFields[I], classes) ? 0u : 1u << I) |
        ...);
  }
  (std::make_index_sequence<kColumnCount>());
}
inline bool Has(unsigned columns, Column column) noexcept {
  return (columns >> static_cast<unsigned>(column) & 1u) != 0;
}

// "YYYY-MM-DDTHH:MM:SS" at `out`; gives the end.
inline constexpr std::size_t kIsoDateSize = 19;
// As much of a text that is no date as the message that refuses it shows.
inline constexpr std::size_t kDateShownRefused = 40;
char* PutIsoDate(char* out, Timestamp stamp) noexcept;
// The stamp of such a text (a blank for the "T" is taken too); nothing when it is not a
// date. Raises 6 for a moment a stamp cannot hold.
std::optional<Timestamp> ParseIsoDate(std::string_view text);
// The first and last moments a stamp holds.
inline constexpr std::string_view kEarliestIsoDate = "1901-12-13T20:45:52";
inline constexpr std::string_view kLatestIsoDate = "2038-01-19T03:14:07";

// One reading of the clock for the whole run, taken when an entry first needs it: the
// stamp of entries that carry no dates, as the raw import gives every entry.
class ImportStamp {
 public:
  Timestamp Get();

 private:
  std::optional<Timestamp> stamp_;
};

// Builds an entry from the values a text format gives, each text stored by the write rule
// of text fields; what it does not give comes from the import: its stamp for a missing date,
// the program's own name for a missing "added by", an empty text for any other. What cannot
// be carried over exactly (a text cut, a character without a byte) is told of.
class EntryBuilder {
 public:
  EntryBuilder(ImportStamp& stamp, Warnings& warnings, const std::string& subject)
      : stamp_(stamp), warnings_(warnings), subject_(subject) {}

  // A new entry, its `number` in the input, with no value given yet.
  void Begin(std::uint64_t number);
  // A text column's value follows in UTF-8, in pieces, through the filler; then EndText.
  AreaFiller& BeginText(Column column);
  void EndText();
  // A text column's value already in code page 437 and no longer than its field: the
  // bytes of a simple field, stored as they are.
  void SetFittingText(Column column, std::string_view cp437) {
    StoreText(entry_, FieldOf(column), cp437);
    given_.set(static_cast<std::size_t>(column));
  }
  // The same for a column the compiler knows: the fill of its field a few fixed stores.
  template <Column C>
  void SetFittingText(std::string_view cp437) {
    StoreText(entry_, FieldOf(C), cp437);
    given_.set(static_cast<std::size_t>(C));
  }
  // A date column's value; raises 54 when it is not a date, naming it by its first
  // kDateShownRefused bytes.
  void SetDate(Column column, std::string_view text);
  // The same for a date in the writers' own picture, of a year from 1902 to 2037; false,
  // storing nothing, for any other text, which SetDate then decides.
  bool SetQuickDate(Column column, std::string_view text) noexcept;
  // A text field's whole area and its length byte, as a lossless format carries them,
  // between AreaBegins and AreaEnds. The field's text, given before or after, is then not
  // used; a text that says otherwise than the area is told of.
  void AreaBegins(Column column);
  AreaFiller& BeginArea(Column column);
  void EndArea();
  void SetLengthByte(Column column, unsigned length_byte);
  void AreaEnds(Column column);
  const ListRecord& Finish();
  // Whether the entry so far gives every column and loses nothing: Finish would give it as
  // it stands, without a word and without a reading of the clock.
  bool IsWhole() const noexcept {
    return (given_ | area_given_).all() && untold_given_.none() && unlike_area_.none();
  }
  const ListRecord& entry() const noexcept { return entry_; }

  std::uint64_t number() const noexcept { return number_; }

 private:
  void Tell(const AreaFiller::Result& result, Column column);
  // What a text or an area lost, kept to be told when the entry is finished.
  static bool LostSomething(const AreaFiller::Result& result) noexcept;
  void Defer(const AreaFiller::Result& result, Column column);
  // Tells of a text, stored in `text` by the write rule, that the area of `column` does
  // not give.
  void CompareWithArea(Column column, const char* text);

  ImportStamp& stamp_;
  Warnings& warnings_;
  const std::string& subject_;
  ListRecord entry_;
  std::array<char, 40> scratch_{};  // a text beside an area, kept to compare with it
  AreaFiller filler_;
  std::uint64_t number_ = 0;
  std::bitset<kColumnCount> given_;
  std::bitset<kColumnCount> area_given_;
  // What the texts could not carry over exactly, and which say otherwise than their areas:
  // told once the entry is finished, in the order of the columns.
  std::array<AreaFiller::Result, kColumnCount> untold_{};
  std::bitset<kColumnCount> untold_given_;
  std::bitset<kColumnCount> unlike_area_;
  Column current_ = Column::kPhone;
};

}  // namespace vorn
