#include "formats/csv/csv_sink.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "formats/csv/formula_guard.h"
#include "text/code_page.h"
#include "text/columns.h"
#include "text/iso_date.h"

namespace vorn {

namespace {

// The header: the column names, a comma between them.
constexpr auto kHeader = [] {
  ComposedText<128> header;
  for (std::size_t i = 0; i < kColumnCount; ++i) header.Add(i > 0 ? "," : "").Add(kColumnNames[i]);
  return header.Add("\r\n");
}();

// The longest row: every text at three bytes a byte, quoted and guarded, both dates, the
// commas and the line end.
constexpr std::size_t kLongestRow = kTextCapacity * kLongestGlyph + 3 * kTextFields.size() +
                                    2 * kIsoDateSize + (kColumnCount - 1) + 2;
static_assert(kLongestRow <= OutputFile::kBufferSize);

// The guard's apostrophe goes inside the quotes, where a spreadsheet reads the cell.
char* PutCsvText(char* out, std::string_view text, unsigned classes, bool guarded) {
  // A comma or a quote (one byte each in UTF-8 as in code page 437) asks for quotes.
  if ((classes & kSpecialByte) == 0) {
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
bool SomeTextMayBeGuarded(const ListRecord& entry) noexcept {
  bool may = false;
  for (const CountedText field : kTextFields) {
    may |= kMayBeGuarded[static_cast<unsigned char>(entry.Characters(field).front())];
  }
  return may;
}

// Column I of a row, its comma before it. Printable ASCII without a comma or a quote, nearly
// every text, is its whole area copied at once, a size the compiler knows, of which only the
// text is kept: the rest lies within the room the row has for the field. With kGuard, the
// guard's apostrophe is written ahead of it all the same and kept when the text asks for
// it, counted in `guarded`.
template <std::size_t I, bool kGuard>
char* PutCsvColumn(char* out, const ListRecord& entry, const CsvClasses& classes,
                   std::uint64_t& guarded) {
  constexpr auto column = static_cast<Column>(I);
  if constexpr (I > 0) *out++ = ',';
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
    return PutCsvText(out, text, text_classes, guard);
  }
}

}  // namespace

void CsvSink::WriteHeader() {
  header_written_ = true;
  out_.Append(kHeader.view());
}

void CsvSink::Finish() {
  if (!header_written_) WriteHeader();
  if (guarded_ == 0 || !tell_) return;
  const bool one = guarded_ == 1;
  tell_(std::to_string(guarded_)
            .append(one ? " text" : " texts")
            .append(" beginning with = + - or @ written after an apostrophe, so that no "
                    "spreadsheet runs ")
            .append(one ? "it as a formula (--no-formula-guard writes it as it stands)"
                        : "them as formulas (--no-formula-guard writes them as they stand)"));
}

void CsvSink::Write(const ListRecord& entry) {
  if (!header_written_) WriteHeader();
  // Told first, so that --strict stops before the entry it refuses is written.
  const CsvClasses classes(entry.bytes.data(), entry.bytes.size());
  TellWhatIsNotCarried(entry, classes, Counted());
  char* const start = out_.Reserve(kLongestRow);
  char* out = start;
  const auto put_columns = [&]<bool kGuard, std::size_t... I>(std::index_sequence<I...>) {
    ((out = PutCsvColumn<I, kGuard>(out, entry, classes, guarded_)), ...);
  };
  if (formula_guard_ && SomeTextMayBeGuarded(entry)) [[unlikely]] {
    put_columns.operator()<true>(std::make_index_sequence<kColumnCount>());
  } else {
    put_columns.operator()<false>(std::make_index_sequence<kColumnCount>());
  }
  *out++ = '\r';
  *out++ = '\n';
  out_.Commit(static_cast<std::size_t>(out - start));
}

void CsvSink::TellWhatIsNotCarried(const ListRecord& entry, const CsvClasses& classes,
                                   std::uint64_t number) {
  const unsigned beyond = ColumnsBeyondTheirTexts(entry, classes);
  if (beyond == 0) return;
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const auto column = static_cast<Column>(i);
    if (!Has(beyond, column)) continue;
    warnings_.Warn(Loss::kTextOnly, input_name(), number, NameOf(column),
                   "a length byte or filler that CSV does not carry (JSON Lines does)");
  }
}

std::unique_ptr<EntrySink> MakeCsvSink(const Writing& writing) {
  return std::make_unique<CsvSink>(writing.output, writing.warnings, writing.formula_guard,
                                   writing.tell);
}

}  // namespace vorn
