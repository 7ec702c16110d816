#pragma once

#include <memory>
#include <string_view>

#include "formats/format.h"
#include "listfile/entry_stream.h"
#include "listfile/warnings.h"
#include "text/byte_classes.h"
#include "text/table_sink.h"

namespace vorn {

// CSV as RFC 4180 has it, written as every table is (table_sink.h): fields parted by
// commas, and one that holds a comma or a quote quoted, its quotes doubled.
struct CsvDialect {
  static constexpr char kSeparator = ',';
  using Classes = BlockClasses<',', '"'>;
  static bool Quoted(std::string_view, unsigned) noexcept { return true; }
  static constexpr Loss kNotCarried = Loss::kTextOnly;
  static constexpr std::string_view kNotCarriedDetail =
      "a length byte or filler that CSV does not carry (JSON Lines does)";
};

extern template class TableSink<CsvDialect>;
using CsvSink = TableSink<CsvDialect>;

std::unique_ptr<EntrySink> MakeCsvSink(const Writing& writing);

}  // namespace vorn
