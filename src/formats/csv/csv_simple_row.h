#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "formats/csv/csv_header.h"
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
  // The bytes of all its fields' values: none when every field is empty.
  std::size_t value_bytes() const noexcept { return value_bytes_; }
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
  std::size_t value_bytes_ = 0;
};

// The row read as a header of its own names, when each of its fields is a name of a field
// or one that `header` passed over, or, where the table begins `anew`, whatever its fields
// (see CsvHeader); `names` gets what the row shows of itself.
std::optional<CsvHeader> RowAsHeader(const SimpleRow& row, const CsvHeader& header, bool anew,
                                     RowOfNames& names);

// A simple row's fields stored by the builder, when the full reader would tell nothing of
// the row: no field beyond the header's columns, no text longer than its field. False, with
// nothing stored, otherwise. Raises 54 for a date that is none.
bool StoreSimpleRow(const SimpleRow& row, const CsvColumns& columns, EntryBuilder& builder);

// Makes the entries of the lines that are simple rows of whole entries, of a CSV input
// under `header`, on a worker's thread; a row that may be a header again, or a "sep=" line,
// is left to the reader, and so is every row of a header that gives areas.
std::unique_ptr<LineMatcher> MakeCsvRowMatcher(const CsvHeader& header, const std::string& name);

}  // namespace vorn
