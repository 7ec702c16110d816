#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/entry_builder.h"
#include "text/line_batches.h"

namespace vorn {

// Where a row's fields are, for a row that is simple: in the buffer up to its LF, with no
// byte from 80h on, no CR but one right before the LF, few fields, and quotes only around
// whole fields, none inside them. Such a row's fields are their own bytes, each a character
// of the table, so they need no decoding (most rows of most files are such).
class SimpleRow {
 public:
  static constexpr std::size_t kLongest = 1024;
  static constexpr std::size_t kMostCommas = 31;

  // Whether `bytes` starts with a simple row of fields parted by `separator`; if so, where
  // its fields are.
  bool Find(std::string_view bytes, char separator) noexcept;

  std::size_t fields() const noexcept { return fields_; }
  std::size_t length() const noexcept { return length_; }  // with its line end
  // A field's value, its quotes taken away.
  std::string_view Field(std::size_t index) const noexcept {
    return {bytes_.data() + values_[index].start, values_[index].length};
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};
  struct Value {
    std::size_t start, length;
  };

  bool AddComma(std::size_t at) noexcept {
    if (commas_ == kMostCommas) return false;
    bounds_[++commas_] = static_cast<std::uint16_t>(at + 1);
    return true;
  }
  // A CR ends a row too: one is allowed, right before the LF.
  bool AddReturn(std::size_t at) noexcept {
    if (return_at_ != kNone) return false;
    return_at_ = at;
    return true;
  }

  std::string_view bytes_;
  std::array<std::uint16_t, kMostCommas + 2> bounds_;  // before each field, then the end
  std::array<Value, kMostCommas + 1> values_;
  std::size_t commas_ = 0;
  std::size_t fields_ = 0;
  std::size_t quotes_ = 0;
  std::size_t return_at_ = kNone;
  std::size_t length_ = 0;
};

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

// A simple row's fields stored by the builder, when the full reader would tell nothing of
// the row: no field beyond the header's columns, no text longer than its field. False, with
// nothing stored, otherwise. Raises 54 for a date that is none.
bool StoreSimpleRow(const SimpleRow& row, const CsvColumns& columns, EntryBuilder& builder);

// Makes the entries of the lines that are simple rows of whole entries, of a CSV input
// under `columns`, on a worker's thread.
std::unique_ptr<LineMatcher> MakeCsvRowMatcher(const CsvColumns& columns, const std::string& name);

}  // namespace vorn
