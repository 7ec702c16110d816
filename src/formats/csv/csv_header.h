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

// The columns of a CSV header that name fields of a list, in header order, and how many
// columns it has.
struct CsvColumns {
  struct Known {
    std::uint64_t index;
    Column column;
  };
  std::array<Known, kColumnCount> known{};
  std::size_t known_count = 0;
  std::uint64_t count = 0;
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

// A header read name by name: the columns it names, and the names it passes over (the
// first kNamesRemembered of them). By them a row of the data is known for a header again
// (as Miller writes one, after an empty line, where the columns change, and `cat` of two
// files gives the first one again): each of its fields a name of a field or one that the
// header passed over, some of them a field's and none twice, and either after an empty line
// or naming the fields in the header's places.
class CsvHeader {
 public:
  static constexpr std::size_t kNamesRemembered = 64;

  enum class Name { kColumn, kPassedOver, kTwice };
  // The next column's name: a field's (its column known from then on, or named twice), or
  // none.
  Name Add(KeptName name);
  // The column a name added last named, when it named one.
  Column last_column() const noexcept { return last_column_; }

  CsvColumns& columns() noexcept { return columns_; }
  const CsvColumns& columns() const noexcept { return columns_; }

  // Whether a field of a later row may be a name of a header again; the first look, at its
  // first byte, rules out nearly every field of data (a phone's digits).
  bool MayBeName(std::string_view field) const noexcept {
    return field.empty() ? passed_over_empty_ : may_begin_[static_cast<unsigned char>(field[0])];
  }
  bool IsName(KeptName name) const;
  // Whether `again`, a later row read as a header of its own names, is this header again,
  // `after_empty_line` or not; `named_twice` when it names some field twice.
  bool IsAgain(const CsvHeader& again, bool named_twice, bool after_empty_line) const noexcept;

 private:
  CsvColumns columns_;
  Column last_column_ = Column::kPhone;
  // Folded, as names are compared.
  std::vector<std::string> passed_over_;
  bool passed_over_empty_ = false;
  // The bytes a name may begin with: any of a field's (letters, and the blanks, "_" and "-"
  // the comparison passes over), and the first of those passed over.
  std::array<bool, 256> may_begin_ = [] {
    std::array<bool, 256> may{};
    for (int c = 'a'; c <= 'z'; ++c) may[c] = may[c - 'a' + 'A'] = true;
    for (const char c : {' ', '\t', '_', '-'}) may[static_cast<unsigned char>(c)] = true;
    return may;
  }();
};

}  // namespace vorn
