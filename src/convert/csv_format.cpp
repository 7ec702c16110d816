#include "convert/csv_format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/numbered_error.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn {

namespace {

constexpr char kHeader[] =
    "phone,system,sysop,description,speed,software,first_recorded,last_edited,added_by\r\n";

// The longest row: every text at three bytes a byte and quoted, both dates, the commas.
constexpr std::size_t kLongestRow =
    (kPhoneNumber.capacity + kSystemName.capacity + kSysopName.capacity + kDescription.capacity +
     kMaxModemSpeed.capacity + kSoftware.capacity + kAddedBy.capacity) *
        kLongestGlyph +
    std::size_t{7} * 2 + 2 * kIsoDateSize + 8 + 2;
static_assert(kLongestRow <= OutputFile::kBufferSize);

char* PutCsvText(char* out, std::string_view text, unsigned classes) {
  // A comma or a quote (one byte each in UTF-8 as in code page 437) asks for quotes.
  if ((classes & kCommaOrQuote) == 0) return PutUtf8(out, text, classes);
  *out++ = '"';
  for (const char byte : text) {
    if (byte == '"') *out++ = '"';
    out = PutGlyph(out, byte);
  }
  *out++ = '"';
  return out;
}

// Column I of a row, its comma before it. Printable ASCII without a comma or a quote, nearly
// every text, is its whole area copied at once, a size the compiler knows, of which only the
// text is kept: the rest lies within the room the row has for the field.
template <std::size_t I>
char* PutCsvColumn(char* out, const ListRecord& entry, const BlockClasses& classes) {
  constexpr auto column = static_cast<Column>(I);
  if constexpr (I > 0) *out++ = ',';
  if constexpr (IsDate(column)) {
    return PutIsoDate(out, entry.Stamp(DateOffsetOf(column)));
  } else {
    constexpr CountedText field = FieldOf(column);
    const std::string_view text = TextOf(entry, field);
    const unsigned text_classes = classes.Of(text);
    if ((text_classes & (kCommaOrQuote | kNotPrintableAscii)) == 0) {
      std::memcpy(out, entry.Characters(field).data(), field.capacity);
      return out + text.size();
    }
    return PutCsvText(out, text, text_classes);
  }
}

bool StartsWithByteOrderMark(std::string_view bytes) { return bytes.starts_with("\xEF\xBB\xBF"); }

std::string Folded(std::string_view name) {
  const std::size_t start = std::min(name.find_first_not_of(' '), name.size());
  name.remove_prefix(start);
  name = name.substr(0, name.find_last_not_of(' ') + 1);
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

}  // namespace

void CsvSink::WriteHeader() {
  header_written_ = true;
  out_.Append({kHeader, sizeof kHeader - 1});
}

void CsvSink::Finish() {
  if (!header_written_) WriteHeader();
}

void CsvSink::Write(const ListRecord& entry) {
  if (!header_written_) WriteHeader();
  char* const start = out_.Reserve(kLongestRow);
  char* out = start;
  const BlockClasses classes(entry.bytes.data(), entry.bytes.size());
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((out = PutCsvColumn<I>(out, entry, classes)), ...);
  }
  (std::make_index_sequence<kColumnCount>());
  *out++ = '\r';
  *out++ = '\n';
  out_.Commit(static_cast<std::size_t>(out - start));
}

CsvSource::CsvSource(InputFile& text, ImportStamp& stamp, Warnings& warnings)
    : text_(text), warnings_(warnings), builder_(stamp, warnings, text.name()) {}

void CsvSource::SkipEmptyLines() {
  for (std::string_view next = text_.Peek(); !next.empty(); next = text_.Peek()) {
    std::size_t i = 0;
    while (i < next.size() && (next[i] == '\r' || next[i] == '\n')) {
      if (next[i] == '\n') ++line_;
      ++i;
    }
    text_.Consume(i);
    if (i < next.size()) return;
  }
}

void CsvSource::ReadHeader() {
  header_read_ = true;
  if (StartsWithByteOrderMark(text_.Peek())) text_.Consume(3);
  SkipEmptyLines();
  ReadRow(true);
  writers_order_ = header_columns_ == kColumnCount && known_count_ == kColumnCount;
  for (std::size_t k = 0; k < known_count_; ++k) {
    writers_order_ = writers_order_ && known_[k].index == k && known_[k].column == Column(k);
  }
}

bool CsvSource::HasNext() {
  if (!header_read_) ReadHeader();
  SkipEmptyLines();
  return !text_.Peek().empty();
}

const ListRecord* CsvSource::Next() {
  builder_.Begin(++rows_);
  if (!TakeSimpleRow()) ReadRow(false);
  return &builder_.Finish();
}

void CsvSource::BeginField(std::size_t index, bool header) {
  nonempty_ = false;
  if (header) {
    target_ = Target::kName;
    name_.clear();
    return;
  }
  if (index == 0) next_known_ = 0;
  if (index >= header_columns_) {
    target_ = Target::kBeyond;
    return;
  }
  if (next_known_ == known_count_ || known_[next_known_].index != index) {
    target_ = Target::kNowhere;
    return;
  }
  column_ = known_[next_known_++].column;
  if (IsDate(column_)) {
    target_ = Target::kDate;
    date_length_ = 0;
  } else {
    target_ = Target::kText;
    filler_ = &builder_.BeginText(column_);
  }
}

void CsvSource::Append(std::string_view run) {
  if (run.empty()) return;
  nonempty_ = true;
  switch (target_) {
    case Target::kText:
      filler_->Append(run);
      return;
    case Target::kDate:
      if (date_length_ < date_.size()) {
        std::memcpy(date_.data() + date_length_, run.data(),
                    std::min(run.size(), date_.size() - date_length_));
      }
      date_length_ += run.size();
      return;
    case Target::kName:
      // Blanks before a name do not count against the length kept of it.
      if (name_.empty()) run.remove_prefix(std::min(run.find_first_not_of(' '), run.size()));
      if (name_.size() < 256) name_.append(run.substr(0, 256));
      return;
    case Target::kNowhere:
    case Target::kBeyond:
      return;
  }
}

void CsvSource::EndField() {
  switch (target_) {
    case Target::kName: {
      const std::optional<Column> column = ColumnNamed(Folded(name_));
      const std::uint64_t index = header_columns_++;
      if (!column) {
        warnings_.Warn(Loss::kIgnoredColumn, text_.name(), 0, "",
                       "the column \"" + name_ + "\" is no field of a list");
        return;
      }
      for (std::size_t i = 0; i < known_count_; ++i) {
        if (known_[i].column == *column) {
          RaiseError(error::kBadFileMode, text_.name(),
                     "line " + std::to_string(row_line_) + ": the column \"" +
                         std::string(NameOf(*column)) + "\" comes twice");
        }
      }
      known_[known_count_++] = {index, *column};
      return;
    }
    case Target::kText:
      builder_.EndText();
      return;
    case Target::kDate:
      // An empty date is an absent one: the import's stamp.
      if (nonempty_)
        builder_.SetDate(column_, {date_.data(), std::min(date_length_, date_.size())});
      return;
    case Target::kBeyond:
      if (nonempty_ && !warned_beyond_) {
        warned_beyond_ = true;
        warnings_.Warn(
            Loss::kIgnoredColumn, text_.name(), rows_, "",
            "fields beyond the header's " + std::to_string(header_columns_) + " columns");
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
  BeginField(field, header);
  for (std::string_view chunk = text_.Peek(); !chunk.empty(); chunk = text_.Peek()) {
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
          i + FindAny(chunk.data() + i, chunk.size() - i, ',', '\r', '\n', false);
      Append(chunk.substr(i, end - i));
      i = end;
      if (i == chunk.size()) break;
      if (chunk[i] == ',') {
        ++i;
        EndField();
        BeginField(++field, header);
        state = State::kStart;
        continue;
      }
      // The end of the row, and of its line: LF, or CR with or without LF.
      const bool carriage_return = chunk[i] == '\r';
      text_.Consume(i + 1);
      if (carriage_return) {
        const std::string_view next = text_.Peek();
        if (!next.empty() && next.front() == '\n') text_.Consume(1);
      }
      ++line_;
      EndField();
      return true;
    }
    text_.Consume(i);
  }
  if (state == State::kQuoted) {
    RaiseError(error::kInputPastEnd, text_.name(),
               "line " + std::to_string(line_) + ": the input ends inside a quoted field");
  }
  if (!any) return false;
  EndField();
  return true;
}

namespace {

// Where a row's fields are, for a row that is simple: in the buffer up to its LF, with no
// byte from 80h on, no CR but one right before the LF, few fields, and quotes only around
// whole fields, none inside them. Such a row's fields are their own bytes, each a character
// of the table, so they need no decoding (most rows of most files are such).
class SimpleRow {
 public:
  static constexpr std::size_t kLongest = 1024;
  static constexpr std::size_t kMostCommas = 31;

  // Whether `bytes` starts with a simple row; if so, where its fields are.
  bool Find(std::string_view bytes) noexcept {
    bytes_ = bytes;
    const std::size_t limit = std::min(bytes.size(), kLongest);
    std::size_t i = 0;
    std::size_t end = limit;  // where the LF is
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i carriage_return = _mm_set1_epi8('\r');
    const __m128i line_feed = _mm_set1_epi8('\n');
    const auto mask = [](__m128i found) { return static_cast<unsigned>(_mm_movemask_epi8(found)); };
    unsigned quoted = 0;  // 0xFFFF while a quoted field goes on past a chunk
    for (; i + 16 <= limit; i += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
      const unsigned feeds = mask(_mm_cmpeq_epi8(chunk, line_feed));
      // Only the bytes before the LF count.
      const unsigned before = feeds == 0 ? 0xFFFFu : (1u << std::countr_zero(feeds)) - 1;
      if ((mask(chunk) & before) != 0) return false;  // a byte from 80h on: its top bit
      const unsigned quotes = mask(_mm_cmpeq_epi8(chunk, quote)) & before;
      // Each bit set where the quotes up to it are odd in number: inside a quoted field.
      unsigned inside = quotes;
      inside ^= inside << 1;
      inside ^= inside << 2;
      inside ^= inside << 4;
      inside ^= inside << 8;
      inside = (inside ^ quoted) & 0xFFFFu;
      quoted = (inside & 0x8000u) != 0 ? 0xFFFFu : 0;
      for (unsigned found = quotes; found != 0; found &= found - 1) ++quotes_;
      for (unsigned found = mask(_mm_cmpeq_epi8(chunk, carriage_return)) & before; found != 0;
           found &= found - 1) {
        if (!AddReturn(i + static_cast<std::size_t>(std::countr_zero(found)))) return false;
      }
      for (unsigned found = mask(_mm_cmpeq_epi8(chunk, comma)) & before & ~inside; found != 0;
           found &= found - 1) {
        if (!AddComma(i + static_cast<std::size_t>(std::countr_zero(found)))) return false;
      }
      if (feeds != 0) {
        end = i + static_cast<std::size_t>(std::countr_zero(feeds));
        break;
      }
    }
    bool in_quotes = quoted != 0;
#else
    bool in_quotes = false;
#endif
    for (; end == limit && i < limit; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == '\n') {
        end = i;
      } else if (byte == '"') {
        ++quotes_;
        in_quotes = !in_quotes;
      } else if (byte >= 0x80 || (byte == '\r' && !AddReturn(i)) ||
                 (byte == ',' && !in_quotes && !AddComma(i))) {
        return false;
      }
    }
    if (end == limit) return false;  // no LF within reach
    length_ = end + 1;
    if (return_at_ != kNone) {
      if (return_at_ + 1 != end) return false;
      end = return_at_;
    }
    fields_ = commas_ + 1;
    bounds_[0] = 0;
    bounds_[fields_] = static_cast<std::uint16_t>(end + 1);  // as if a comma ended the last
    // Every quote opens or closes a whole field: two a quoted field, none elsewhere.
    std::size_t quoted_fields = 0;
    for (std::size_t f = 0; f < fields_; ++f) {
      std::size_t start = bounds_[f];
      std::size_t length = bounds_[f + 1] - 1 - start;
      if (length > 0 && bytes[start] == '"') {
        if (length < 2 || bytes[start + length - 1] != '"') return false;
        ++quoted_fields;
        ++start;
        length -= 2;
      }
      values_[f] = {start, length};
    }
    return end > 0 && quotes_ == 2 * quoted_fields;
  }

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

// A row of the nine columns in the writer's order, column by column as the compiler knows
// them: each text stored with its field's fill of a fixed size. False, with nothing stored,
// when a text is longer than its field (the full reader tells of the cut).
template <std::size_t... I>
bool StoreInWritersOrder(EntryBuilder& builder, const SimpleRow& row, std::index_sequence<I...>) {
  const auto fits = [&]<std::size_t K>(std::integral_constant<std::size_t, K>) {
    constexpr auto column = static_cast<Column>(K);
    if constexpr (IsDate(column)) {
      return true;
    } else {
      return row.Field(K).size() <= FieldOf(column).capacity;
    }
  };
  if (!(fits(std::integral_constant<std::size_t, I>{}) && ...)) return false;
  const auto store = [&]<std::size_t K>(std::integral_constant<std::size_t, K>) {
    constexpr auto column = static_cast<Column>(K);
    const std::string_view field = row.Field(K);
    if constexpr (IsDate(column)) {
      if (!field.empty()) builder.SetDate(column, field);  // an empty date is an absent one
    } else {
      builder.SetFittingText<column>(field);
    }
  };
  (store(std::integral_constant<std::size_t, I>{}), ...);
  return true;
}

}  // namespace

bool CsvSource::TakeSimpleRow() {
  SimpleRow row;
  if (!row.Find(text_.Peek())) return false;
  if (writers_order_ && row.fields() == kColumnCount) {
    if (!StoreInWritersOrder(builder_, row, std::make_index_sequence<kColumnCount>())) {
      return false;
    }
    ++line_;
    text_.Consume(row.length());
    return true;
  }
  // Fields beyond the header, and texts longer than their fields, are told of: the full
  // reader does that.
  for (std::size_t i = header_columns_; i < row.fields(); ++i) {
    if (!row.Field(i).empty()) return false;
  }
  for (std::size_t k = 0; k < known_count_ && known_[k].index < row.fields(); ++k) {
    const Column column = known_[k].column;
    if (!IsDate(column) && row.Field(known_[k].index).size() > FieldOf(column).capacity) {
      return false;
    }
  }
  for (std::size_t k = 0; k < known_count_ && known_[k].index < row.fields(); ++k) {
    const Column column = known_[k].column;
    const std::string_view field = row.Field(known_[k].index);
    if (!IsDate(column)) {
      builder_.SetFittingText(column, field);
    } else if (!field.empty()) {  // an empty date is an absent one
      builder_.SetDate(column, field);
    }
  }
  ++line_;
  text_.Consume(row.length());
  return true;
}

}  // namespace vorn
