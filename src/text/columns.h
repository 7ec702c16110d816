#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "listfile/list_record.h"

namespace vorn {

// An entry as the text formats that name its values (CSV, JSON Lines, JSON) name them:
// nine columns, in this order. The texts are as their length bytes give them, the dates ISO 8601
// local date and time without zone (the stamps carry none): 1996-10-20T13:45:30.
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

// How a name is looked up, a CSV header's columns, an object's members and the keys of the
// command line alike: without regard to ASCII case, blanks (spaces, tabs and line breaks),
// "_" and "-",
// so that "Phone Number", "phone_number" and "PhoneNumber" are one name. The columns go by
// their own names, by the labels of the report, and by a few names other lists give them
// (columns.cpp has the table); a name that could be either of two fields ("name", the
// board's or the sysop's) names neither.
std::optional<Column> ColumnNamed(std::string_view name) noexcept;
// Whether `name` is `lower_case_name` (which has no blank, "_" or "-" that matters: it is
// compared as folded too) under that rule.
bool NamedAs(std::string_view name, std::string_view lower_case_name) noexcept;
// `name` as the rule compares it: ASCII letters in lower case, without blanks, "_" and "-".
std::string FoldedName(std::string_view name);
// Whether `name` is one of the columns --source writes beside the nine, source and
// source_entry, under that rule: the program's own, which a reader passes over without a
// word, as no list has a field for them.
bool IsSourceName(std::string_view name) noexcept;

// "phone, system, ..., added_by", for a message that names them all.
inline std::string ColumnNameList() {
  std::string list;
  for (const std::string_view name : kColumnNames) {
    if (!list.empty()) list.append(", ");
    list.append(name);
  }
  return list;
}
constexpr std::string_view NameOf(Column column) {
  return kColumnNames[static_cast<std::size_t>(column)];
}
constexpr bool IsDate(Column column) {
  return column == Column::kFirstRecorded || column == Column::kLastEdited;
}
// The text field of each column, in the order of the columns; the dates have none.
inline constexpr std::array<CountedText, kColumnCount> kColumnFields{
    kPhoneNumber, kSystemName, kSysopName, kDescription, kMaxModemSpeed,
    kSoftware,    {0, 0},      {0, 0},     kAddedBy};
constexpr CountedText FieldOf(Column column) noexcept {
  return kColumnFields[static_cast<std::size_t>(column)];
}
constexpr std::size_t DateOffsetOf(Column column) noexcept {
  return column == Column::kFirstRecorded ? kFirstDateRecorded : kLastDateEdited;
}

// A text made from the column names when compiled (a header, the openings of members), so
// that the names are written once, above.
template <std::size_t Room>
struct ComposedText {
  std::array<char, Room> bytes{};
  std::size_t size = 0;

  constexpr ComposedText& Add(std::string_view text) {
    for (const char c : text) bytes[size++] = c;
    return *this;
  }
  constexpr std::string_view view() const { return {bytes.data(), size}; }
};

// A field's text as its length byte gives it: the first L bytes of its area, the whole
// area when L is larger.
inline std::string_view TextOf(const ListRecord& entry, CountedText field) {
  const std::size_t length = entry.LengthByte(field);
  return entry.Characters(field).substr(0, length < field.capacity ? length : field.capacity);
}

// Whether the field is all its text says: the length byte within the area, blanks after
// the text, and no blank at its end (what the write rule makes of the text). `classes` are
// the entry's (a BlockClasses of any format).
template <typename Classes>
bool HoldsOnlyItsText(const ListRecord& entry, CountedText field, const Classes& classes) noexcept {
  // The write rule's length byte is where the text ends before its trailing blanks.
  return classes.TrimmedLengthAt(field.characters(), field.capacity) == entry.LengthByte(field);
}

// A bit for each column (1 << its number) whose field holds more than its text; of the first
// `kColumns` only, when a format carries no more (raw text's six).
template <std::size_t kColumns = kColumnCount, typename Classes>
unsigned ColumnsBeyondTheirTexts(const ListRecord& entry, const Classes& classes) noexcept {
  static_assert(kColumns <= kColumnCount);
  // Unrolled, so that each field's place in the entry is known when compiled.
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (
        (IsDate(Column(I)) || HoldsOnlyItsText(entry, kColumnFields[I], classes) ? 0u : 1u << I) |
        ...);
  }
  (std::make_index_sequence<kColumns>());
}
inline bool Has(unsigned columns, Column column) noexcept {
  return (columns >> static_cast<unsigned>(column) & 1u) != 0;
}

}  // namespace vorn
