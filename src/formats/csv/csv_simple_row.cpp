#include "formats/csv/csv_simple_row.h"

#include <algorithm>
#include <bit>
#include <type_traits>
#include <utility>

#include "formats/csv/csv_first_line.h"
#include "text/formula_guard.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn {

bool SimpleRow::Find(std::string_view bytes, char separator) noexcept {
  bytes_ = bytes;
  const std::size_t limit = std::min(bytes.size(), kLongest);
  std::size_t i = 0;
  std::size_t end = limit;  // where the LF is
  // A tab parts fields inside quotes too: a field parted by tabs is quoted on its own line
  // (see CsvSource), which a row found simple quotes only around whole fields.
  const unsigned hidden_by_quotes = separator == '\t' ? 0 : 0xFFFFu;
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(separator);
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
    // Each bit set where the quotes up to it are odd in number: inside a quoted field (in
    // nearly every chunk there is no quote and none open).
    unsigned inside = quoted;
    if (quotes != 0) {
      inside = quotes;
      inside ^= inside << 1;
      inside ^= inside << 2;
      inside ^= inside << 4;
      inside ^= inside << 8;
      inside = (inside ^ quoted) & 0xFFFFu;
      quoted = (inside & 0x8000u) != 0 ? 0xFFFFu : 0;
      for (unsigned found = quotes; found != 0; found &= found - 1) ++quotes_;
    }
    for (unsigned found = mask(_mm_cmpeq_epi8(chunk, carriage_return)) & before; found != 0;
         found &= found - 1) {
      if (!AddReturn(i + static_cast<std::size_t>(std::countr_zero(found)))) return false;
    }
    for (unsigned found =
             mask(_mm_cmpeq_epi8(chunk, comma)) & before & ~(inside & hidden_by_quotes);
         found != 0; found &= found - 1) {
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
               (bytes[i] == separator && !(in_quotes && hidden_by_quotes != 0) && !AddComma(i))) {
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
      // Parted by tabs, only an empty text is quoted with no quote in it (see CsvSource).
      if (separator == '\t' && length != 2) return false;
      ++quoted_fields;
      ++start;
      length -= 2;
    }
    values_[f] = {start, length};
    value_bytes_ += length;
  }
  return end > 0 && quotes_ == 2 * quoted_fields;
}

namespace {

// The text a simple row's field stands for: its bytes, ASCII, less the guard's apostrophe.
std::string_view TextField(const SimpleRow& row, std::size_t index, bool formula_guard) noexcept {
  const std::string_view field = row.Field(index);
  return formula_guard ? WithoutFormulaGuard(field) : field;
}

// Whether a text's field fits its capacity: nearly every one as it stands, and a text
// that fills its field with the guard's apostrophe before it without the apostrophe.
bool Fits(const SimpleRow& row, std::size_t index, std::size_t capacity,
          bool formula_guard) noexcept {
  return row.Field(index).size() <= capacity ||
         TextField(row, index, formula_guard).size() <= capacity;
}

// A date stored the full way, which raises for a text that is no date, or only the quick
// way, which a worker can take: false for any other text.
template <bool kQuick>
bool StoreDate(EntryBuilder& builder, Column column, std::string_view field) {
  if (field.empty()) return true;  // an empty date is an absent one
  if constexpr (kQuick) {
    return builder.SetQuickDate(column, field);
  } else {
    builder.SetDate(column, field);
    return true;
  }
}

// A row of the nine columns in the writer's order, column by column as the compiler knows
// them: each text stored with its field's fill of a fixed size.
template <bool kQuick, std::size_t... I>
bool StoreInWritersOrder(EntryBuilder& builder, const SimpleRow& row, bool formula_guard,
                         std::index_sequence<I...>) {
  const auto fits = [&]<std::size_t K>(std::integral_constant<std::size_t, K>) {
    constexpr auto column = static_cast<Column>(K);
    if constexpr (IsDate(column)) {
      return true;
    } else {
      return Fits(row, K, FieldOf(column).capacity, formula_guard);
    }
  };
  if (!(fits(std::integral_constant<std::size_t, I>{}) && ...)) return false;
  const auto store = [&]<std::size_t K>(std::integral_constant<std::size_t, K>) {
    constexpr auto column = static_cast<Column>(K);
    if constexpr (IsDate(column)) {
      return StoreDate<kQuick>(builder, column, row.Field(K));
    } else {
      builder.SetFittingText<column>(TextField(row, K, formula_guard));
      return true;
    }
  };
  return (store(std::integral_constant<std::size_t, I>{}) && ...);
}

template <bool kQuick>
bool Store(const SimpleRow& row, const CsvColumns& columns, EntryBuilder& builder) {
  // A row shorter than its header, and one that gives no field a value, are told of: the
  // full reader does that. Of the writer's nine columns, a field that holds a byte gives one.
  // Areas are stored by the full reader alone.
  if (columns.has_areas) return false;
  if (columns.writers_order && row.fields() == kColumnCount) {
    return row.value_bytes() > 0 &&
           StoreInWritersOrder<kQuick>(builder, row, columns.formula_guard,
                                       std::make_index_sequence<kColumnCount>());
  }
  if (row.fields() < columns.count) return false;
  bool has_value = false;
  for (std::size_t k = 0; k < columns.known_count; ++k) {
    has_value = has_value || !row.Field(columns.known[k].index).empty();
  }
  if (!has_value) return false;
  // Fields beyond the header, and texts longer than their fields, are told of: the full
  // reader does that.
  for (std::size_t i = columns.count; i < row.fields(); ++i) {
    if (!row.Field(i).empty()) return false;
  }
  const auto given = [&](std::size_t k) {
    return k < columns.known_count && columns.known[k].index < row.fields();
  };
  for (std::size_t k = 0; given(k); ++k) {
    const Column column = columns.known[k].column;
    if (!IsDate(column) &&
        !Fits(row, columns.known[k].index, FieldOf(column).capacity, columns.formula_guard)) {
      return false;
    }
  }
  for (std::size_t k = 0; given(k); ++k) {
    const Column column = columns.known[k].column;
    const std::size_t index = columns.known[k].index;
    if (!IsDate(column)) {
      builder.SetFittingText(column, TextField(row, index, columns.formula_guard));
    } else if (!StoreDate<kQuick>(builder, column, row.Field(index))) {
      return false;
    }
  }
  return true;
}

// Whether each field of the row is a name, as a header again's are (its first look at the
// first byte).
bool AllNames(const SimpleRow& row, const CsvHeader& header) {
  if (!header.MayBeName(row.Field(0))) return false;
  for (std::size_t i = 0; i < row.fields(); ++i) {
    if (!header.IsName(KeepName(row.Field(i)))) return false;
  }
  return true;
}

// On cache lines of its own: each worker writes its builder's entry row after row, which no
// other thread's data may share.
class alignas(LineBatches::kCacheLine) CsvRowMatcher final : public LineMatcher {
 public:
  CsvRowMatcher(CsvHeader header, const std::string& name)
      : header_(std::move(header)),
        columns_(header_.columns()),
        builder_(unused_stamp_, Warnings::None(), name) {}

  bool Match(std::string_view line, ListRecord& entry) noexcept override {
    SimpleRow row;
    if (!row.Find(line, columns_.separator) || AllNames(row, header_)) return false;
    // "sep=" and a byte, before its line end: another file's declaration.
    if (row.length() <= 7 && DeclaredSeparator(line.substr(0, line.find_first_of("\r\n")))) {
      return false;
    }
    builder_.Begin(0);
    if (!Store<true>(row, columns_, builder_) || !builder_.IsWhole()) return false;
    entry = builder_.entry();
    return true;
  }

 private:
  const CsvHeader header_;
  const CsvColumns& columns_;
  ImportStamp unused_stamp_;  // a row matched needs no stamp
  EntryBuilder builder_;
};

}  // namespace

bool StoreSimpleRow(const SimpleRow& row, const CsvColumns& columns, EntryBuilder& builder) {
  return Store<false>(row, columns, builder);
}

std::optional<CsvHeader> RowAsHeader(const SimpleRow& row, const CsvHeader& header, bool anew,
                                     RowOfNames& names) {
  if (!anew && !AllNames(row, header)) return std::nullopt;
  CsvHeader again;
  names = {};
  for (std::size_t i = 0; i < row.fields(); ++i) {
    const KeptName name = KeepName(row.Field(i));
    const bool is_name = header.IsName(name);
    names.names += is_name ? 1 : 0;
    names.empty_field = names.empty_field || (!is_name && name.kept.empty());
    names.named_twice = again.Add(name) == CsvHeader::Name::kTwice || names.named_twice;
  }
  return again;
}

std::unique_ptr<LineMatcher> MakeCsvRowMatcher(const CsvHeader& header, const std::string& name) {
  return std::make_unique<CsvRowMatcher>(header, name);
}

}  // namespace vorn
