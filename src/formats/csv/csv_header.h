#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/columns.h"
#include "text/message_text.h"

namespace vorn {

// What a column of a header gives of its field: the value, or, as Miller and pandas flatten
// the "areas" of JSON Lines into columns (areas.phone.length, areas.phone.area), the
// length byte or the whole area of a text field.
enum class ColumnPart : std::uint8_t { kValue, kLength, kArea };
inline constexpr std::size_t kTextColumnCount = 7;
// The fields' values, and the lengths and areas of the text fields.
inline constexpr std::size_t kMostKnownColumns = kColumnCount + 2 * kTextColumnCount;

// The part a column named `name` gives: its field's value (ColumnNamed), or, named
// "areas.FIELD.length" or "areas.FIELD.area" (each name as the rule compares it), the length
// byte or the area of a text field; none for any other name.
struct NamedPart {
  Column column;
  ColumnPart part;
  friend bool operator==(const NamedPart&, const NamedPart&) = default;
};
std::optional<NamedPart> PartNamed(std::string_view name) noexcept;
// The name a message gives it: "phone", "areas.phone.length".
std::string NameOf(NamedPart part);

// The columns of a CSV header that name fields of a list or their areas, in header order,
// and how many columns it has.
struct CsvColumns {
  struct Known {
    std::uint64_t index;
    Column column;
    ColumnPart part = ColumnPart::kValue;
  };
  std::array<Known, kMostKnownColumns> known{};
  std::size_t known_count = 0;
  std::uint64_t count = 0;
  bool has_areas = false;      // some column gives a field's length byte or area
  bool writers_order = false;  // the nine columns, in the writer's order
  char separator = ',';        // what parts the fields, found from the header
  // The texts' fields read with the formula guard: one apostrophe of a guarded text off.
  bool formula_guard = true;
};

// A column's name as a reader keeps it: without the blanks before it, as far as a message
// shows it (kBytesShown bytes); `too_long` when more than blanks follow that, a name no
// column has.
struct KeptName {
  std::string_view kept;
  bool too_long = false;
};
KeptName KeepName(std::string_view field) noexcept;

// The same for a name that comes in pieces.
class NameInPieces {
 public:
  void Begin() noexcept {
    name_.clear();
    too_long_ = false;
  }
  void Append(std::string_view piece);
  KeptName name() const noexcept { return {name_, too_long_}; }

 private:
  std::string name_;
  bool too_long_ = false;
};

// What a row of the data read as a header of its own names shows of itself.
struct RowOfNames {
  std::size_t names = 0;     // fields that are names: a field's, or one the header passed over
  bool empty_field = false;  // a field empty that is no name
  bool named_twice = false;  // some field named twice
};

// A header read name by name: the columns it names, and the names it passes over (the
// first kNamesRemembered of them). By them a row of the data is known for a header again:
// - where a table begins anew (after an empty line, as Miller writes a header where its
//   records' members change; after a byte order mark or a "sep=" line, as `cat` of two
//   files gives another file's start), a row that names some field and none twice, whose
//   fields are all names (a field's, or one the header passed over), or none of them empty
//   and at least half of them names;
// - anywhere else (`cat` of two files that begin without a mark), a row of names only that
//   names the same fields as the header, none twice, in any places.
// A row of the data holds a phone, a date, a name of a board: a name of a column now and
// then, in some field, but hardly in half of them, nor the header's own.
class CsvHeader {
 public:
  static constexpr std::size_t kNamesRemembered = 64;

  enum class Name { kColumn, kPassedOver, kTwice };
  // The next column's name: a field's or its area's (its column known from then on, or
  // named twice), or none.
  Name Add(KeptName name);
  // What the name added last named, when it named something.
  NamedPart last_part() const noexcept { return last_part_; }
  // Where a name added last named twice: the names as written, the earlier first.
  std::string_view earlier_name() const noexcept { return earlier_name_; }
  // The name of the column known `k`th, as the header writes it (as far as a message shows).
  std::string_view written_name(std::size_t k) const noexcept { return written_[k]; }
  // Every column's name as the header writes it, in its order, and whether it names
  // something: a header again is told by them.
  struct WrittenName {
    std::string name;
    bool too_long = false;
    bool names = false;
  };
  const std::vector<WrittenName>& names_written() const noexcept { return names_written_; }

  CsvColumns& columns() noexcept { return columns_; }
  const CsvColumns& columns() const noexcept { return columns_; }

  // Whether a field of a later row may be a name of a header again; the first look, at its
  // first byte, rules out nearly every field of data (a phone's digits).
  bool MayBeName(std::string_view field) const noexcept {
    return field.empty() ? passed_over_empty_ : may_begin_[static_cast<unsigned char>(field[0])];
  }
  bool IsName(KeptName name) const;
  // Whether `again`, a later row read as a header of its own names (`row` what it showed),
  // is a header again, where a table begins `anew` or not (see above).
  bool IsAgain(const CsvHeader& again, const RowOfNames& row, bool anew) const noexcept;

 private:
  CsvColumns columns_;
  NamedPart last_part_{Column::kPhone, ColumnPart::kValue};
  std::array<std::string, kMostKnownColumns> written_;
  std::string earlier_name_;
  std::vector<WrittenName> names_written_;
  // Folded, as names are compared.
  std::vector<std::string> passed_over_;
  bool passed_over_empty_ = false;
  // The bytes a name may begin with: any of a field's (letters, and the blanks, line ends,
  // "_" and "-" the comparison passes over), and the first of those passed over.
  std::array<bool, 256> may_begin_ = [] {
    std::array<bool, 256> may{};
    for (int c = 'a'; c <= 'z'; ++c) may[c] = may[c - 'a' + 'A'] = true;
    for (const char c : {' ', '\t', '\r', '\n', '_', '-'})
      may[static_cast<unsigned char>(c)] = true;
    return may;
  }();
};

}  // namespace vorn
