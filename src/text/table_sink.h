#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "listfile/entry_stream.h"
#include "listfile/list_record.h"
#include "listfile/warnings.h"
#include "platform/output_file.h"
#include "text/byte_classes.h"
#include "text/code_page.h"
#include "text/columns.h"
#include "text/formula_guard.h"
#include "text/iso_date.h"
#include "text/source_mark.h"

namespace vorn {

// What a table's writer is made with, besides its output and where it tells of losses.
struct TableSettings {
  // Whether a text a spreadsheet would take for a formula is written with one more
  // apostrophe before it (formula_guard.h).
  bool formula_guard = true;
  // Rows end in LF alone rather than CR LF, for the tools that take the CR for text.
  bool lf_line_ends = false;
  // Hears, at the end and only when there are any, how many texts were guarded so.
  std::function<void(const std::string&)> tell = {};
  // Each row ends with the columns source and source_entry: its input's name and its
  // number there (source_mark.h). The name is a text like the others: guarded, and quoted
  // where the dialect quotes a text.
  bool with_source = false;
};

// A table of the entries as CSV and TSV write it: a header row naming the nine columns, then
// a row an entry, each ending in CR LF (or LF). Texts are UTF-8 through the code page table,
// each as its length byte gives it, dates ISO 8601. Every byte of a text is a printable
// character there (a tab ○, a CR ♪, a LF ◙), so no field holds a separator of rows, nor a
// tab. A field that holds more than its text (a length byte the import would not give it,
// filler other than blanks) is told of: only JSON Lines carries it. With the source, two
// more columns end each row.
//
// `Dialect` says how the fields are parted and when one is quoted (its quotes then doubled):
//   static constexpr char kSeparator;
//   using Classes = BlockClasses<...>;  // kSpecialByte: a byte that may ask for quotes
//   static bool Quoted(std::string_view text, unsigned classes) noexcept;  // only when special
//   static constexpr Loss kNotCarried;  // and kNotCarriedDetail: what a field beyond its text is
template <typename Dialect>
class TableSink final : public EntrySink {
 public:
  TableSink(OutputFile& out, Warnings& warnings, TableSettings settings = {})
      : EntrySink(out), warnings_(warnings), settings_(std::move(settings)) {}
  void Write(const ListRecord& entry) override;
  void Finish() override;

 private:
  using Classes = typename Dialect::Classes;
  // The header goes with the first row, or at the end when there is none: a run that
  // fails before any entry leaves nothing half begun.
  void WriteHeader();
  // `number`: the entry's in its input.
  void TellWhatIsNotCarried(const ListRecord& entry, const Classes& classes, std::uint64_t number);
  // The source's cells up to the number, for the input named `given` on the command line.
  SourceMark SourceCells(std::string_view given) const;
  Warnings& warnings_;
  const TableSettings settings_;
  bool header_written_ = false;
  std::uint64_t guarded_ = 0;  // texts written with the guard's apostrophe
  SourceMarks sources_;
};

namespace table_rows {

// The header: the column names, the separator between them.
template <char kSeparator>
inline constexpr auto kHeader = [] {
  const char separator[] = {kSeparator, '\0'};
  ComposedText<128> header;
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    header.Add(i > 0 ? separator : "").Add(kColumnNames[i]);
  }
  return header;
}();

// The longest row: every text at three bytes a byte, quoted and guarded, both dates, the
// separators and the line end.
inline constexpr std::size_t kLongestRow = kTextCapacity * kLongestGlyph + 3 * kTextFields.size() +
                                           2 * kIsoDateSize + (kColumnCount - 1) + 2;
static_assert(kLongestRow <= OutputFile::kBufferSize);

// A text that is not printable ASCII alone or holds a special byte. The guard's apostrophe
// goes inside the quotes, where a spreadsheet reads the cell.
template <typename Dialect>
char* PutText(char* out, std::string_view text, unsigned classes, bool guarded) {
  if ((classes & kSpecialByte) == 0 || !Dialect::Quoted(text, classes)) {
    *out = '\'';
    return PutUtf8(out + (guarded ? 1 : 0), text, classes);
  }
  *out++ = '"';
  *out = '\'';
  out += guarded ? 1 : 0;
  for (const char byte : text) {
    if (byte == '"') *out++ = '"';
    out = PutGlyph(out, byte);
  }
  *out++ = '"';
  return out;
}

// Whether some text of `entry` may ask for the guard: one look at each area's first byte
// (there even when its text is empty), so that a row of none, nearly every row, is written
// without any look of its own.
inline bool SomeTextMayBeGuarded(const ListRecord& entry) noexcept {
  bool may = false;
  for (const CountedText field : kTextFields) {
    may |= kMayBeGuarded[static_cast<unsigned char>(entry.Characters(field).front())];
  }
  return may;
}

// Column I of a row, its separator before it. Printable ASCII without a special byte,
// nearly every text, is its whole area copied at once, a size the compiler knows, of which
// only the text is kept: the rest lies within the room the row has for the field. With
// kGuard, the guard's apostrophe is written ahead of it all the same and kept when the text
// asks for it, counted in `guarded`.
template <typename Dialect, std::size_t I, bool kGuard>
char* PutColumn(char* out, const ListRecord& entry, const typename Dialect::Classes& classes,
                std::uint64_t& guarded) {
  constexpr auto column = static_cast<Column>(I);
  if constexpr (I > 0) *out++ = Dialect::kSeparator;
  if constexpr (IsDate(column)) {
    return PutIsoDate(out, entry.Stamp(DateOffsetOf(column)));
  } else {
    constexpr CountedText field = FieldOf(column);
    const std::string_view text = TextOf(entry, field);
    const unsigned text_classes = classes.Of(text);
    const bool guard = kGuard && NeedsFormulaGuard(text);
    guarded += guard ? 1 : 0;
    if ((text_classes & (kSpecialByte | kNotPrintableAscii)) == 0) {
      if constexpr (kGuard) {
        *out = '\'';
        out += guard ? 1 : 0;
      }
      std::memcpy(out, entry.Characters(field).data(), field.capacity);
      return out + text.size();
    }
    return PutText<Dialect>(out, text, text_classes, guard);
  }
}

}  // namespace table_rows

template <typename Dialect>
void TableSink<Dialect>::WriteHeader() {
  header_written_ = true;
  out_.Append(table_rows::kHeader<Dialect::kSeparator>.view());
  if (settings_.with_source) {
    const char separator[] = {Dialect::kSeparator, '\0'};
    out_.Append(std::string(separator) + "source" + separator + "source_entry");
  }
  out_.Append(settings_.lf_line_ends ? "\n" : "\r\n");
}

template <typename Dialect>
SourceMark TableSink<Dialect>::SourceCells(std::string_view given) const {
  const std::string shown = TableSourceName(given);
  const bool guard = settings_.formula_guard && NeedsFormulaGuard(shown);
  SourceMark mark{std::string(1, Dialect::kSeparator), guard ? 1U : 0U};
  std::string& cells = mark.before_number;
  const char special[] = {Dialect::kSeparator, '"', '\0'};
  if (shown.find_first_of(special) != std::string::npos && Dialect::Quoted(shown, kSpecialByte)) {
    cells.append(guard ? "\"'" : "\"");
    for (const char c : shown) cells.append(c == '"' ? 2 : 1, c);
    cells.append(1, '"');
  } else {
    cells.append(guard ? "'" : "").append(shown);
  }
  cells.append(1, Dialect::kSeparator);
  return mark;
}

template <typename Dialect>
void TableSink<Dialect>::Finish() {
  if (!header_written_) WriteHeader();
  if (guarded_ > 0 && settings_.tell) settings_.tell(GuardedTextsTold(guarded_));
}

template <typename Dialect>
void TableSink<Dialect>::Write(const ListRecord& entry) {
  if (!header_written_) WriteHeader();
  // Told first, so that --strict stops before the entry it refuses is written.
  const Classes classes(entry.bytes.data(), entry.bytes.size());
  const std::uint64_t number = Counted();
  TellWhatIsNotCarried(entry, classes, number);
  const SourceMark* source = nullptr;
  if (settings_.with_source) [[unlikely]] {
    source = &sources_.Of({input_name(), input_is_standard(), input_turn(), inputs_begun()},
                          OutputFile::kBufferSize - table_rows::kLongestRow,
                          [this](std::string_view given) { return SourceCells(given); });
  }
  char* const start =
      out_.Reserve(table_rows::kLongestRow + (source != nullptr ? source->size() : 0));
  char* out = start;
  const auto put_columns = [&]<bool kGuard, std::size_t... I>(std::index_sequence<I...>) {
    ((out = table_rows::PutColumn<Dialect, I, kGuard>(out, entry, classes, guarded_)), ...);
  };
  if (settings_.formula_guard && table_rows::SomeTextMayBeGuarded(entry)) [[unlikely]] {
    put_columns.template operator()<true>(std::make_index_sequence<kColumnCount>());
  } else {
    put_columns.template operator()<false>(std::make_index_sequence<kColumnCount>());
  }
  if (source != nullptr) {
    out = source->Put(out, number);
    guarded_ += source->guarded;
  }
  if (!settings_.lf_line_ends) *out++ = '\r';
  *out++ = '\n';
  out_.Commit(static_cast<std::size_t>(out - start));
}

template <typename Dialect>
void TableSink<Dialect>::TellWhatIsNotCarried(const ListRecord& entry, const Classes& classes,
                                              std::uint64_t number) {
  const unsigned beyond = ColumnsBeyondTheirTexts(entry, classes);
  if (beyond == 0) return;
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const auto column = static_cast<Column>(i);
    if (!Has(beyond, column)) continue;
    warnings_.Warn(Dialect::kNotCarried, input_name(), number, NameOf(column),
                   Dialect::kNotCarriedDetail);
  }
}

}  // namespace vorn
