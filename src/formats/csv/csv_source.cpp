#include "formats/csv/csv_source.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "formats/csv/csv_simple_row.h"
#include "platform/ascii_case.h"
#include "platform/numbered_error.h"
#include "text/byte_order_mark.h"
#include "text/end_of_text.h"
#include "text/message_text.h"

namespace vorn {

namespace {

bool IsEmptyLine(std::string_view line) noexcept {
  return line.find_first_not_of("\r\n") == std::string_view::npos;
}

// How many of a line's fields, parted by `separator`, name a column, the quotes read as in a
// row: the line is a header of that separator when some do.
std::size_t NamedColumns(std::string_view line, char separator) {
  std::size_t named = 0;
  std::string field;
  for (std::size_t i = 0;; ++i) {
    field.clear();
    if (i < line.size() && line[i] == '"') {
      for (++i; i < line.size(); ++i) {
        if (line[i] != '"') {
          field += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
          field += line[++i];
        } else {
          ++i;
          break;
        }
      }
    }
    for (; i < line.size() && line[i] != separator; ++i) field += line[i];
    if (ColumnNamed(field)) ++named;
    if (i >= line.size()) return named;
  }
}

// The separator of a CSV file, found from its first line: of comma, semicolon and tab (as
// spreadsheets in many places save CSV), the one whose fields name the most columns; comma
// when none does, and on a tie.
char SeparatorOf(std::string_view first_line) {
  char separator = ',';
  std::size_t most = NamedColumns(first_line, ',');
  for (const char candidate : {';', '\t'}) {
    const std::size_t named = NamedColumns(first_line, candidate);
    if (named > most) {
      separator = candidate;
      most = named;
    }
  }
  return separator;
}

// The separator a spreadsheet declares on a line of its own before the header ("sep=;"),
// as some write it for the readers in other countries; none for any other line.
std::optional<char> DeclaredSeparator(std::string_view line) noexcept {
  if (line.size() != 5 || !EqualIgnoringAsciiCase(line.substr(0, 4), "sep=") || line[4] == '"') {
    return std::nullopt;
  }
  return line[4];
}

}  // namespace

CsvSource::CsvSource(InputFile& text, ImportStamp& stamp, Warnings& warnings, bool formula_guard)
    : text_(text), warnings_(warnings), builder_(stamp, warnings, text.name()) {
  columns_.formula_guard = formula_guard;
}

void CsvSource::SkipEmptyLines() {
  for (std::string_view next = Peek(); !next.empty(); next = Peek()) {
    std::size_t i = 0;
    while (i < next.size() && (next[i] == '\r' || next[i] == '\n')) {
      if (next[i] == '\n') ++line_;
      ++i;
    }
    Consume(i);
    if (i < next.size()) return;
  }
}

void CsvSource::TakeFirstLine() {
  for (std::string_view chunk = text_.Peek(); !chunk.empty(); chunk = text_.Peek()) {
    const std::size_t end = std::min(chunk.find_first_of("\r\n"), chunk.size());
    const std::size_t taken = std::min(end, LineBatches::kLongestLine - first_line_.size());
    first_line_.append(chunk.substr(0, taken));
    text_.Consume(taken);
    if (taken < chunk.size()) return;
  }
}

void CsvSource::ReadHeader() {
  header_read_ = true;
  SkipByteOrderMark(text_);
  SkipEmptyLines();
  // The separator is declared on a line before the header, or found from the header's
  // first line; the header is then read from it.
  TakeFirstLine();
  if (const std::optional<char> declared = DeclaredSeparator(first_line_)) {
    separator_ = *declared;
    first_line_ = {};
    SkipEmptyLines();
    TakeFirstLine();
  } else {
    separator_ = SeparatorOf(first_line_);
  }
  columns_.separator = separator_;
  const std::uint64_t header_line = line_;
  if (ReadRow(true) && columns_.known_count == 0) {
    RaiseError(error::kBadFileMode, text_.name(),
               "line " + std::to_string(header_line) + ": its header names none of the columns " +
                   ColumnNameList() + ", parted by commas, semicolons or tabs");
  }
  first_line_ = {};
  columns_.writers_order = columns_.count == kColumnCount && columns_.known_count == kColumnCount;
  for (std::size_t k = 0; k < columns_.known_count; ++k) {
    columns_.writers_order = columns_.writers_order && columns_.known[k].index == k &&
                             columns_.known[k].column == Column(k);
  }
  // The rows after the header are read in batches, the simple ones made ahead.
  batches_.emplace(text_, LineBatches::LongLines::kSplit, IsEmptyLine,
                   [this] { return MakeCsvRowMatcher(columns_, text_.name()); });
}

bool CsvSource::HasNext() {
  if (ended_) return false;
  if (!header_read_) ReadHeader();
  SkipEmptyLines();
  const std::string_view next = Peek();
  if (next.empty()) return false;
  if (next.front() != kEndOfText) return true;
  // A Ctrl-Z where a row would start ends the text; what follows it is told of, once.
  if (!std::exchange(ended_, true)) {
    Consume(1);
    if (!Peek().empty()) {
      warnings_.Warn(Loss::kAfterEndOfText, text_.name(), 0, "",
                     "bytes after the Ctrl-Z that ends the text");
    }
  }
  return false;
}

const ListRecord* CsvSource::Next() {
  ++rows_;
  if (const ListRecord* made = TakeMadeRow()) return made;
  builder_.Begin(rows_);
  if (!TakeSimpleRow()) ReadRow(false);
  return &builder_.Finish();
}

void CsvSource::BeginField(std::size_t index, bool header) {
  nonempty_ = false;
  if (header) {
    target_ = Target::kName;
    name_.clear();
    name_too_long_ = false;
    return;
  }
  if (index == 0) next_known_ = 0;
  if (index >= columns_.count) {
    target_ = Target::kBeyond;
    return;
  }
  if (next_known_ == columns_.known_count || columns_.known[next_known_].index != index) {
    target_ = Target::kNowhere;
    return;
  }
  column_ = columns_.known[next_known_++].column;
  if (IsDate(column_)) {
    target_ = Target::kDate;
    date_length_ = 0;
  } else {
    target_ = Target::kText;
    filler_ = &builder_.BeginText(column_);
    if (columns_.formula_guard) guarded_start_.Begin();
  }
}

void CsvSource::Append(std::string_view run) {
  if (run.empty()) return;
  nonempty_ = true;
  row_has_value_ = row_has_value_ || target_ == Target::kText || target_ == Target::kDate;
  switch (target_) {
    case Target::kText:
      if (guarded_start_.deciding()) run = guarded_start_.Pass(run, *filler_);
      filler_->Append(run);
      return;
    case Target::kDate:
      if (date_length_ < date_.size()) {
        std::memcpy(date_.data() + date_length_, run.data(),
                    std::min(run.size(), date_.size() - date_length_));
      }
      date_length_ += run.size();
      return;
    case Target::kName: {
      // Blanks before a name do not count against the length kept of it, nor blanks after
      // it; anything else beyond what a message shows makes it longer than any column's.
      if (name_.empty()) run.remove_prefix(std::min(run.find_first_not_of(' '), run.size()));
      const std::size_t room = kBytesShown - std::min(name_.size(), kBytesShown);
      name_.append(run.substr(0, room));
      name_too_long_ = name_too_long_ ||
                       (run.size() > room && run.find_first_not_of(' ', room) != std::string::npos);
      return;
    }
    case Target::kNowhere:
    case Target::kBeyond:
      return;
  }
}

void CsvSource::EndField() {
  switch (target_) {
    case Target::kName: {
      const std::optional<Column> column = name_too_long_ ? std::nullopt : ColumnNamed(name_);
      const std::uint64_t index = columns_.count++;
      if (!column) {
        std::string detail = "the column \"";
        AppendFromData(detail, name_, name_too_long_);
        warnings_.Warn(Loss::kIgnoredColumn, text_.name(), 0, "",
                       detail.append("\" is no field of a list"));
        return;
      }
      for (std::size_t i = 0; i < columns_.known_count; ++i) {
        if (columns_.known[i].column == *column) {
          RaiseError(error::kBadFileMode, text_.name(),
                     "line " + std::to_string(row_line_) + ": the column \"" +
                         std::string(NameOf(*column)) + "\" comes twice");
        }
      }
      columns_.known[columns_.known_count++] = {index, *column};
      return;
    }
    case Target::kText:
      guarded_start_.End(*filler_);
      builder_.EndText();
      return;
    case Target::kDate:
      // An empty date is an absent one: the import's stamp.
      if (nonempty_)
        builder_.SetDate(column_, {date_.data(), std::min(date_length_, date_.size())},
                         date_length_ > date_.size());
      return;
    case Target::kBeyond:
      // Told once a row, however many of its fields go beyond.
      if (nonempty_ && !row_told_beyond_) {
        row_told_beyond_ = true;
        if (beyond_detail_.empty()) {
          beyond_detail_ =
              "fields beyond the header's " + std::to_string(columns_.count) + " columns";
        }
        warnings_.Warn(Loss::kIgnoredColumn, text_.name(), rows_, "", beyond_detail_);
      }
      return;
    case Target::kNowhere:
      return;
  }
}

bool CsvSource::ReadRow(bool header) {
  enum class State { kStart, kUnquoted, kQuoted, kQuote };
  State state = State::kStart;
  std::size_t field = 0;
  bool any = false;
  row_line_ = line_;
  row_has_value_ = false;
  row_told_beyond_ = false;
  BeginField(field, header);
  for (std::string_view chunk = Peek(); !chunk.empty(); chunk = Peek()) {
    std::size_t i = 0;
    while (i < chunk.size()) {
      if (state == State::kQuote) {
        // A quote in a quoted field: doubled it is a quote, else it closes the field, and
        // whatever follows it up to the next comma is taken as it stands.
        if (chunk[i] == '"') {
          Append("\"");
          ++i;
          state = State::kQuoted;
        } else {
          state = State::kUnquoted;
        }
        continue;
      }
      if (state == State::kQuoted) {
        const std::size_t quote = std::min(chunk.find('"', i), chunk.size());
        const std::string_view run = chunk.substr(i, quote - i);
        line_ += static_cast<std::uint64_t>(std::count(run.begin(), run.end(), '\n'));
        Append(run);
        i = quote;
        if (i < chunk.size()) {
          ++i;
          state = State::kQuote;
        }
        continue;
      }
      if (state == State::kStart) {
        any = true;
        if (chunk[i] == '"') {
          ++i;
          state = State::kQuoted;
          continue;
        }
        state = State::kUnquoted;
      }
      const std::size_t end =
          i + FindAny(chunk.data() + i, chunk.size() - i, separator_, '\r', '\n', false);
      Append(chunk.substr(i, end - i));
      i = end;
      if (i == chunk.size()) break;
      if (chunk[i] == separator_) {
        ++i;
        EndField();
        BeginField(++field, header);
        state = State::kStart;
        continue;
      }
      // The end of the row, and of its line: LF, or CR with or without LF.
      const bool carriage_return = chunk[i] == '\r';
      Consume(i + 1);
      if (carriage_return) {
        const std::string_view next = Peek();
        if (!next.empty() && next.front() == '\n') Consume(1);
      }
      ++line_;
      EndRow(field + 1, header);
      return true;
    }
    Consume(i);
  }
  if (state == State::kQuoted) {
    RaiseError(error::kInputPastEnd, text_.name(),
               "line " + std::to_string(line_) + ": the input ends inside a quoted field");
  }
  if (!any) return false;
  EndRow(field + 1, header);
  return true;
}

void CsvSource::EndRow(std::size_t fields, bool header) {
  EndField();
  if (header) return;
  if (fields < columns_.count) {
    warnings_.Warn(Loss::kShortRow, text_.name(), rows_, "",
                   std::string("a row of ")
                       .append(std::to_string(fields))
                       .append(fields == 1 ? " field" : " fields")
                       .append(" where the header has ")
                       .append(std::to_string(columns_.count)));
  }
  if (!row_has_value_) {
    warnings_.Warn(Loss::kEntryWithoutValue, text_.name(), rows_, "",
                   "the row gives no field a value");
  }
}

bool CsvSource::TakeSimpleRow() {
  SimpleRow row;
  if (!row.Find(Peek(), separator_) || !StoreSimpleRow(row, columns_, builder_)) return false;
  ++line_;
  Consume(row.length());
  return true;
}

std::string_view CsvSource::Peek() {
  if (first_line_at_ < first_line_.size()) {
    return std::string_view(first_line_).substr(first_line_at_);
  }
  if (!batches_) return text_.Peek();
  while (batch_ == nullptr || at_ == batch_->size) {
    batch_ = batches_->Take();
    if (batch_ == nullptr) return {};
    at_ = 0;
    next_match_ = 0;
  }
  return batch_->Line(at_, batch_->size);
}

void CsvSource::Consume(std::size_t count) {
  if (first_line_at_ < first_line_.size()) {
    first_line_at_ += count;
  } else if (batches_) {
    at_ += count;
  } else {
    text_.Consume(count);
  }
}

const ListRecord* CsvSource::TakeMadeRow() {
  if (batch_ == nullptr) return nullptr;
  // The rows made ahead begin at line starts; the one that begins here is this row.
  while (next_match_ < batch_->match_count && batch_->matches[next_match_].begin < at_) {
    ++next_match_;
  }
  if (next_match_ == batch_->match_count) return nullptr;
  const LineBatches::Matched& match = batch_->matches[next_match_];
  if (match.begin != at_ || !match.made) return nullptr;
  ++next_match_;
  ++line_;
  at_ = match.end + std::size_t{1};
  return &match.entry;
}

Likeness LooksLikeCsv(const FirstBytes& first) noexcept {
  std::string_view bytes = WithoutByteOrderMark(first.bytes);
  const auto next_line = [&bytes] {
    bytes.remove_prefix(std::min(bytes.find_first_not_of("\r\n"), bytes.size()));
    const std::size_t end = bytes.find_first_of("\r\n");
    return std::pair{bytes.substr(0, end), end != std::string_view::npos};
  };
  auto [line, ended] = next_line();
  const std::optional<char> declared = DeclaredSeparator(line);
  if (declared) {
    if (!ended) return first.whole ? Likeness::kNone : Likeness::kPerhaps;
    bytes.remove_prefix(line.size());
    std::tie(line, ended) = next_line();
  }
  // JSON begins so; no header of a list's columns does.
  const std::size_t start = line.find_first_not_of(" \t");
  if (start != std::string_view::npos && (line[start] == '{' || line[start] == '[')) {
    return Likeness::kNone;
  }
  try {
    if (NamedColumns(line, declared.value_or(SeparatorOf(line))) > 0) {
      // A line not yet whole may go on to be something else.
      return ended || first.whole ? Likeness::kPlainly : Likeness::kPerhaps;
    }
  } catch (const std::bad_alloc&) {
    // A line too long to look at names nothing.
  }
  return Likeness::kNone;
}

std::unique_ptr<EntrySource> MakeCsvSource(const Reading& reading) {
  return std::make_unique<CsvSource>(reading.input, reading.stamp, reading.warnings,
                                     reading.formula_guard);
}

}  // namespace vorn
