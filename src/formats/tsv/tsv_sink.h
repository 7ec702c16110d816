#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "formats/format.h"
#include "listfile/entry_stream.h"
#include "listfile/warnings.h"
#include "text/byte_classes.h"
#include "text/table_sink.h"

namespace vorn {

// TSV, written as every table is (table_sink.h): fields parted by tabs, which no text holds
// as itself (a tab byte is written as its glyph, ○), nor a line end, so that nothing needs
// an escape. Only a text that begins with a quote, after any blanks, is quoted, its quotes
// doubled, as CSV quotes it: there a reader of TSV that knows quotes (pandas, csvkit,
// SQLite, vorn; a spreadsheet even after blanks) would take it for a quoted field, while a
// quote further on is a quote to them all, and to a reader that knows none (Miller's TSV,
// cut, awk).
struct TsvDialect {
  static constexpr char kSeparator = '\t';
  using Classes = BlockClasses<'"'>;
  static bool Quoted(std::string_view text, unsigned) noexcept {
    const std::size_t first = text.find_first_not_of(' ');
    return first != std::string_view::npos && text[first] == '"';
  }
  static constexpr Loss kNotCarried = Loss::kTextOnlyInTsv;
  static constexpr std::string_view kNotCarriedDetail =
      "a length byte or filler that TSV does not carry (JSON Lines does)";
};

extern template class TableSink<TsvDialect>;
using TsvSink = TableSink<TsvDialect>;

std::unique_ptr<EntrySink> MakeTsvSink(const Writing& writing);

}  // namespace vorn
