#include "formats/csv/csv_source.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "formats/csv/csv_first_line.h"
#include "formats/csv/csv_simple_row.h"
#include "platform/numbered_error.h"
#include "text/byte_order_mark.h"
#include "text/end_of_text.h"
#include "text/message_text.h"

namespace vorn {

namespace {

bool IsEmptyLine(std::string_view line) noexcept {
  return line.find_first_not_of("\r\n") == std::string_view::npos;
}

}  // namespace

CsvSource::CsvSource(InputFile& text, ImportStamp& stamp, Warnings& warnings, bool formula_guard,
                     bool tab_parted)
    : text_(text),
      warnings_(warnings),
      tab_parted_(tab_parted),
      formula_guard_(formula_guard),
      builder_(stamp, warnings, text.name()) {}

void CsvSource::SkipEmptyLines() {
  for (std::string_view next = Peek(); !next.empty(); next = Peek()) {
    std::size_t i = 0;
    while (i < next.size() && (next[i] == '\r' || next[i] == '\n')) {
      if (next[i] == '\n') ++line_;
      ++i;
    }
    Consume(i);
    // A line end here is one after the row's own: an empty line.
    starts_anew_ = starts_anew_ || i > 0;
    if (i < next.size()) return;
  }
}

void CsvSource::TakeFirstLine() {
  RecordReading reading;  // a line end inside quotes is a name's
  for (std::string_view chunk = text_.Peek(); !chunk.empty(); chunk = text_.Peek()) {
    const std::size_t end = RecordEnd(chunk, reading);
    const std::size_t taken = std::min(end, LineBatches::kLongestLine - first_line_.size());
    first_line_.append(chunk.substr(0, taken));
    text_.Consume(taken);
    if (taken < chunk.size()) return;
  }
}

void CsvSource::PassOverAnotherFilesStart() {
  // One file's start after another's: `cat` of a file that holds only a mark, or a mark
  // and a "sep=" line, gives two in a row.
  for (;;) {
    const std::string_view next = Peek();
    // Most rows begin with neither: one look at the first byte.
    if (next.empty() || (next[0] != kByteOrderMark[0] && next[0] != 's' && next[0] != 'S')) {
      return;
    }
    if (next.starts_with(kByteOrderMark)) {
      Consume(kByteOrderMark.size());
      starts_anew_ = true;
      // An empty line after the mark is no row, as anywhere else.
      SkipEmptyLines();
      continue;
    }
    const std::size_t end = next.find_first_of("\r\n");
    if (end == std::string_view::npos) return;
    const std::optional<char> declared = DeclaredSeparator(next.substr(0, end));
    if (!declared || (tab_parted_ && *declared != '\t')) return;
    Consume(end + (next.substr(end, 2) == "\r\n" ? 2 : 1));
    ++line_;
    separator_ = *declared;
    starts_anew_ = true;
    // The rows made ahead were parted by the separator before.
    made_rows_taken_ = false;
    SkipEmptyLines();
  }
}

void CsvSource::ReadHeader() {
  header_read_ = true;
  SkipByteOrderMark(text_);
  SkipEmptyLines();
  // The separator is the source's own, or declared on a line before the header, or found
  // from the header's first line; the header is then read from it. A line that declares
  // another than the source's own is no declaration: the header's first line.
  TakeFirstLine();
  const std::optional<char> declared = DeclaredSeparator(first_line_);
  if (declared && (!tab_parted_ || *declared == '\t')) {
    separator_ = *declared;
    first_line_ = {};
    SkipEmptyLines();
    TakeFirstLine();
  } else {
    separator_ = tab_parted_ ? '\t' : SeparatorOf(first_line_);
  }
  const std::uint64_t header_line = line_;
  if (ReadRow(true) && columns().known_count == 0) {
    RaiseError(error::kBadFileMode, text_.name(),
               "line " + std::to_string(header_line) + ": its header names none of the columns " +
                   ColumnNameList() +
                   (tab_parted_ ? ", parted by tabs" : ", parted by commas, semicolons or tabs"));
  }
  // The record the separator was found from may go on past the header's own: a quote
  // after another separator opened a name there, inside an unquoted name of this one. What
  // is left of it is the first rows, read from it.
  starts_anew_ = false;  // lines before the header come before no row of the data
  UseHeader();
  // The rows after the header are read in batches, the simple ones made ahead.
  batches_.emplace(text_, LineBatches::LongLines::kSplit, IsEmptyLine,
                   [this] { return MakeCsvRowMatcher(header_, text_.name()); });
}

void CsvSource::UseHeader() {
  CsvColumns& header = columns();
  header.separator = separator_;
  header.formula_guard = formula_guard_;
  header.writers_order = header.count == kColumnCount && header.known_count == kColumnCount;
  for (std::size_t k = 0; k < header.known_count; ++k) {
    header.writers_order = header.writers_order && header.known[k].index == k &&
                           header.known[k].column == Column(k) &&
                           header.known[k].part == ColumnPart::kValue;
  }
}

void CsvSource::ChangeHeader(CsvHeader&& again, std::uint64_t line) {
  // Named as written, and its columns that are no field told as the first header's are.
  std::string detail = "line " + std::to_string(line) + ": a header again (";
  bool first = true;
  for (const CsvHeader::WrittenName& name : again.names_written()) {
    AppendFromData(detail.append(std::exchange(first, false) ? "" : ", "), name.name,
                   name.too_long);
  }
  warnings_.Warn(Loss::kHeaderAgain, text_.name(), 0, "", detail.append(")"));
  for (const CsvHeader::WrittenName& name : again.names_written()) {
    if (!name.names) WarnColumnPassedOver({name.name, name.too_long});
  }
  header_ = std::move(again);
  UseHeader();
  beyond_detail_.clear();
  // The rows made ahead were made by the columns before.
  made_rows_taken_ = false;
}

bool CsvSource::HasNext() {
  if (next_ != nullptr) return true;
  // Nearly every row: one made ahead that begins where the reading stands, no Ctrl-Z.
  if (batch_ != nullptr && at_ < batch_->size && batch_->text[at_] != kEndOfText) {
    if (const ListRecord* made = TakeMadeRow()) {
      ++rows_;
      next_ = made;
      return true;
    }
  }
  while (next_ == nullptr) {
    if (ended_) return false;
    if (!header_read_) ReadHeader();
    SkipEmptyLines();
    const std::string_view next = Peek();
    if (next.empty()) return false;
    if (next.front() == kEndOfText) {
      // A Ctrl-Z where a row would start ends the text; what follows it is told of, once.
      ended_ = true;
      Consume(1);
      if (!Peek().empty()) {
        warnings_.Warn(Loss::kAfterEndOfText, text_.name(), 0, "",
                       "bytes after the Ctrl-Z that ends the text");
      }
      return false;
    }
    next_ = ReadEntry();
    starts_anew_ = false;
  }
  return true;
}

const ListRecord* CsvSource::ReadEntry() {
  ++rows_;
  PassOverAnotherFilesStart();
  // A row made ahead was made as an entry; where a table begins anew, it may be a header.
  if (!starts_anew_) {
    if (const ListRecord* made = TakeMadeRow()) return made;
  }
  builder_.Begin(rows_);
  const Simple simple = TakeSimpleRow();
  if (simple == Simple::kEntry) return &builder_.Finish();
  if (simple == Simple::kHeader || (ReadRow(false), may_be_header_)) {
    --rows_;
    return nullptr;
  }
  return &builder_.Finish();
}

void CsvSource::BeginField(std::size_t index, bool header) {
  nonempty_ = false;
  if (header || may_be_header_) name_.Begin();
  if (header) {
    target_ = Target::kName;
    return;
  }
  if (index == 0) next_known_ = 0;
  if (index >= columns().count) {
    target_ = Target::kBeyond;
    return;
  }
  const CsvColumns& header_columns = columns();
  if (next_known_ == header_columns.known_count ||
      header_columns.known[next_known_].index != index) {
    target_ = Target::kNowhere;
    return;
  }
  const CsvColumns::Known& known = header_columns.known[next_known_++];
  column_ = known.column;
  if (known.part == ColumnPart::kLength) {
    target_ = Target::kLength;
    date_length_ = 0;
  } else if (known.part == ColumnPart::kArea) {
    target_ = Target::kArea;
  } else if (IsDate(column_)) {
    target_ = Target::kDate;
    date_length_ = 0;
  } else {
    target_ = Target::kText;
    filler_ = &builder_.BeginText(column_);
    if (formula_guard_) guarded_start_.Begin();
  }
}

void CsvSource::Append(std::string_view run) {
  if (run.empty()) return;
  nonempty_ = true;
  row_has_value_ = row_has_value_ || target_ == Target::kText || target_ == Target::kDate ||
                   target_ == Target::kLength || target_ == Target::kArea;
  if (may_be_header_) name_.Append(run);
  switch (target_) {
    case Target::kText:
      if (guarded_start_.deciding()) run = guarded_start_.Pass(run, *filler_);
      filler_->Append(run);
      return;
    case Target::kDate:
    case Target::kLength:
      if (date_length_ < date_.size()) {
        std::memcpy(date_.data() + date_length_, run.data(),
                    std::min(run.size(), date_.size() - date_length_));
      }
      date_length_ += run.size();
      return;
    case Target::kArea: {
      const auto index = static_cast<std::size_t>(column_);
      if (!area_given_[index]) {
        area_given_.set(index);
        builder_.AreaBegins(column_);
        filler_ = &builder_.BeginArea(column_);
      }
      filler_->Append(run);
      return;
    }
    case Target::kName:
      name_.Append(run);
      return;
    case Target::kNowhere:
    case Target::kBeyond:
      return;
  }
}

void CsvSource::WarnColumnPassedOver(KeptName name) {
  // What --source wrote beside the fields is the program's own: no loss to tell.
  if (!name.too_long && IsSourceName(name.kept)) return;
  std::string detail = "the column \"";
  AppendFromData(detail, name.kept, name.too_long);
  warnings_.Warn(Loss::kIgnoredColumn, text_.name(), 0, "",
                 detail.append("\" is no field of a list"));
}

void CsvSource::EndHeaderName() {
  const KeptName name = name_.name();
  switch (header_.Add(name)) {
    case CsvHeader::Name::kColumn:
      return;
    case CsvHeader::Name::kPassedOver:
      WarnColumnPassedOver(name);
      return;
    case CsvHeader::Name::kTwice: {
      // Named as written: two names may fold alike, or be two names of one field.
      std::string detail = "line " + std::to_string(row_line_) + ": ";
      if (header_.earlier_name() == name.kept) {
        AppendFromData(detail.append("the column \""), name.kept);
        detail.append("\" comes twice");
      } else {
        AppendFromData(detail.append("the columns \""), header_.earlier_name());
        AppendFromData(detail.append("\" and \""), name.kept);
        detail.append("\" both name ").append(NameOf(header_.last_part()));
      }
      RaiseError(error::kBadFileMode, text_.name(), detail);
    }
  }
}

void CsvSource::EndField() {
  if (target_ == Target::kName) {
    EndHeaderName();
    return;
  }
  if (may_be_header_) {
    // A field of names (or of anything, where the table begins anew): the row read as a
    // header of its own names too, begun afresh with the row's first name.
    const KeptName name = name_.name();
    const bool is_name = header_.MayBeName(name.kept) && header_.IsName(name);
    if (is_name || (starts_anew_ && !name.kept.empty())) {
      if (!row_as_header_begun_) {
        row_as_header_ = CsvHeader();
        row_of_names_ = {};
      }
      row_as_header_begun_ = true;
      row_of_names_.names += is_name ? 1 : 0;
      row_of_names_.named_twice =
          row_as_header_.Add(name) == CsvHeader::Name::kTwice || row_of_names_.named_twice;
    } else {
      NoHeaderAgain();
    }
  }
  switch (target_) {
    case Target::kText:
      guarded_start_.End(*filler_);
      builder_.EndText();
      return;
    case Target::kDate:
      // An empty date is an absent one: the import's stamp.
      if (nonempty_) {
        EndDate(column_, {date_.data(), std::min(date_length_, date_.size())},
                date_length_ > date_.size());
      }
      return;
    case Target::kLength:
      if (nonempty_) {
        GivenLength& length = lengths_[static_cast<std::size_t>(column_)];
        length.length = std::min(date_length_, kLongestLengthText);
        std::memcpy(length.text.data(), date_.data(), length.length);
        length.cut = date_length_ > kLongestLengthText;  // no length, shown as cut
        length_given_.set(static_cast<std::size_t>(column_));
      }
      return;
    case Target::kArea:
      if (area_given_[static_cast<std::size_t>(column_)]) builder_.EndArea();
      return;
    case Target::kBeyond:
      // Told once a row, however many of its fields go beyond.
      if (nonempty_ && !row_told_beyond_) {
        row_told_beyond_ = true;
        TellBeyond();
      }
      return;
    case Target::kName:
    case Target::kNowhere:
      return;
  }
}

void CsvSource::EndDate(Column column, std::string_view text, bool cut) {
  if (!may_be_header_) {
    builder_.SetDate(column, text, cut);
    return;
  }
  HeldDate& held = held_dates_[held_date_count_++];
  held.column = column;
  std::memcpy(held.text.data(), text.data(), text.size());
  held.length = text.size();
  held.cut = cut;
}

void CsvSource::TellBeyond() {
  if (may_be_header_) {
    held_beyond_ = true;
    return;
  }
  if (beyond_detail_.empty()) {
    beyond_detail_ = "fields beyond the header's " + std::to_string(columns().count) + " columns";
  }
  warnings_.Warn(Loss::kIgnoredColumn, text_.name(), rows_, "", beyond_detail_);
}

void CsvSource::NoHeaderAgain() {
  may_be_header_ = false;
  // What the fields held back do, they do now, in their order: the dates come before any
  // field beyond the header.
  const std::size_t held_dates = std::exchange(held_date_count_, 0);
  for (std::size_t i = 0; i < held_dates; ++i) {
    const HeldDate& held = held_dates_[i];
    builder_.SetDate(held.column, {held.text.data(), held.length}, held.cut);
  }
  if (std::exchange(held_beyond_, false)) TellBeyond();
}

namespace {

// A length byte as a table writes one: digits, perhaps with a fraction of zeros (14.0, as
// pandas writes a column of numbers with gaps).
std::optional<unsigned> LengthByteOf(std::string_view text) noexcept {
  const std::size_t point = std::min(text.find('.'), text.size());
  const std::string_view digits = text.substr(0, point);
  if (digits.empty() || digits.size() > 3 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos ||
      (point < text.size() && text.find_first_not_of('0', point + 1) != std::string_view::npos)) {
    return std::nullopt;
  }
  unsigned value = 0;
  for (const char digit : digits) value = value * 10 + static_cast<unsigned>(digit - '0');
  if (value > 255) return std::nullopt;
  return value;
}

}  // namespace

void CsvSource::StoreAreas() {
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    if (!length_given_[i] && !area_given_[i]) continue;  // both empty: no area given
    const auto column = static_cast<Column>(i);
    const std::string where =
        "entry " + std::to_string(rows_) + ", areas." + std::string(NameOf(column));
    if (!length_given_[i]) {
      RaiseError(error::kBadFileMode, text_.name(),
                 where + ": an area needs its length and its area (its length is empty)");
    }
    const GivenLength& given = lengths_[i];
    const std::string_view text(given.text.data(), given.length);
    const std::optional<unsigned> length = given.cut ? std::nullopt : LengthByteOf(text);
    if (!length) {
      std::string what = where + ".length: not a number from 0 to 255: \"";
      AppendFromData(what, text, given.cut);
      RaiseError(error::kBadFileMode, text_.name(), what.append("\""));
    }
    // An empty area beside a length is an area of blanks.
    if (!area_given_[i]) {
      builder_.AreaBegins(column);
      builder_.BeginArea(column);
      builder_.EndArea();
    }
    builder_.SetLengthByte(column, *length);
    builder_.AreaEnds(column);
  }
}

namespace {

// A quoted field of a row parted by tabs, all its bytes after the opening quote, once it is
// known to close before a tab or a line end: without its closing quote, two quotes one.
void AppendUnquoted(std::string_view quoted, std::string& value) {
  value.clear();
  for (std::size_t i = 0; i + 1 < quoted.size(); ++i) {
    value += quoted[i];
    if (quoted[i] == '"') ++i;  // the second of two
  }
}

}  // namespace

void CsvSource::TabQuotedEnds(bool closed, bool header) {
  // Those that quote a field parted by tabs quote it where its text needs the quotes: it
  // holds a quote, or is empty (as a database tells an empty text from none). Quotes around
  // another text of a row are its own (Miller writes a text "x" so), as they stand; a
  // header's names are quoted by some writers that quote every field.
  const std::string_view text(tab_quoted_.data(), tab_quoted_.size() - (closed ? 1 : 0));
  if (closed && (header || text.empty() || text.find('"') != std::string_view::npos)) {
    AppendUnquoted(tab_quoted_, tab_unquoted_);
    Append(tab_unquoted_);
  } else {
    Append("\"");
    Append(tab_quoted_);
  }
  tab_quoted_.clear();
  tab_quote_pending_ = false;
}

bool CsvSource::ReadTabQuoted(std::string_view chunk, std::size_t& i, bool header) {
  while (i < chunk.size()) {
    const char c = chunk[i];
    if (c == '"') {
      // The first of two, or the closing one; the second of two.
      tab_quote_pending_ = !tab_quote_pending_;
      tab_quoted_ += c;
      ++i;
      continue;
    }
    const bool field_ends = c == '\t' || c == '\r' || c == '\n';
    if (tab_quote_pending_ || field_ends || tab_quoted_.size() >= LineBatches::kLongestLine) {
      // A quote alone before the tab or line end closes the field; anywhere else, and a
      // field that reaches its end unclosed, it is a character of the field as it stands,
      // read on to that end.
      TabQuotedEnds(tab_quote_pending_ && field_ends, header);
      return true;
    }
    const std::size_t stop = std::min(chunk.find_first_of("\"\t\r\n", i), chunk.size());
    tab_quoted_.append(chunk.substr(i, stop - i));
    i = stop;
  }
  return false;
}

bool CsvSource::ReadRow(bool header) {
  enum class State { kStart, kUnquoted, kQuoted, kQuote, kTabQuoted };
  // Rows parted by tabs are read as TSV is written: most writers of it quote nothing, and
  // those that quote (this program, pandas, csvkit, spreadsheets) quote a whole field on its
  // line, which holds no tab or line end of its own here. A quote begins a quoted field
  // there only when the field is so written (see TabQuotedEnds); else it is a character of
  // the field, as a quote that does not begin a field is.
  const bool tab_parted = separator_ == '\t';
  State state = State::kStart;
  std::size_t field = 0;
  bool any = false;
  row_line_ = line_;
  row_has_value_ = false;
  row_told_beyond_ = false;
  // An entry's row may be a header again while its fields are names.
  may_be_header_ = !header;
  if (may_be_header_) {
    row_as_header_begun_ = false;
    row_of_names_ = {};
    held_date_count_ = 0;
    held_beyond_ = false;
  }
  if (columns().has_areas) {
    length_given_.reset();
    area_given_.reset();
  }
  BeginField(field, header);
  for (std::string_view chunk = Peek(); !chunk.empty(); chunk = Peek()) {
    std::size_t i = 0;
    while (i < chunk.size()) {
      if (state == State::kTabQuoted) {
        if (ReadTabQuoted(chunk, i, header)) state = State::kUnquoted;
        continue;
      }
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
          state = tab_parted ? State::kTabQuoted : State::kQuoted;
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
  if (state == State::kTabQuoted) TabQuotedEnds(tab_quote_pending_, header);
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
  if (may_be_header_) {
    if (row_as_header_begun_ && header_.IsAgain(row_as_header_, row_of_names_, starts_anew_)) {
      ChangeHeader(std::move(row_as_header_), row_line_);
      return;
    }
    NoHeaderAgain();
  }
  if (columns().has_areas) StoreAreas();
  if (fields < columns().count) {
    warnings_.Warn(Loss::kShortRow, text_.name(), rows_, "",
                   std::string("a row of ")
                       .append(std::to_string(fields))
                       .append(fields == 1 ? " field" : " fields")
                       .append(" where the header has ")
                       .append(std::to_string(columns().count)));
  }
  if (!row_has_value_) {
    warnings_.Warn(Loss::kEntryWithoutValue, text_.name(), rows_, "",
                   "the row gives no field a value");
  }
}

CsvSource::Simple CsvSource::TakeSimpleRow() {
  SimpleRow row;
  if (!row.Find(Peek(), separator_)) return Simple::kNotSimple;
  RowOfNames names;
  if (std::optional<CsvHeader> again = RowAsHeader(row, header_, starts_anew_, names)) {
    if (header_.IsAgain(*again, names, starts_anew_)) {
      ++line_;
      Consume(row.length());
      ChangeHeader(std::move(*again), line_ - 1);
      return Simple::kHeader;
    }
  }
  if (!StoreSimpleRow(row, columns(), builder_)) return Simple::kNotSimple;
  ++line_;
  Consume(row.length());
  return Simple::kEntry;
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
    // Read through: as long as the longest line, it is not kept for the rest of the input.
    if (first_line_at_ == first_line_.size()) {
      first_line_ = {};
      first_line_at_ = 0;
    }
  } else if (batches_) {
    at_ += count;
  } else {
    text_.Consume(count);
  }
}

const ListRecord* CsvSource::TakeMadeRow() {
  if (batch_ == nullptr || !made_rows_taken_) return nullptr;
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

std::unique_ptr<EntrySource> MakeCsvSource(const Reading& reading) {
  return std::make_unique<CsvSource>(reading.input, reading.stamp, reading.warnings,
                                     reading.formula_guard);
}

std::unique_ptr<EntrySource> MakeTabPartedCsvSource(const Reading& reading) {
  return std::make_unique<CsvSource>(reading.input, reading.stamp, reading.warnings,
                                     reading.formula_guard, /*tab_parted=*/true);
}

}  // namespace vorn
