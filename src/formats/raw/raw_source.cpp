#include "formats/raw/raw_source.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/byte_order_mark.h"
#include "text/columns.h"

namespace vorn {

namespace {

#if defined(__SSE2__)
// A line's first `line` bytes, the first 32 of them at `p` (readable), stored into the field
// by the write rule at once: the kept bytes and the blanks after them blended in two
// vectors, and the length byte read off the same vectors. Exactly the field's bytes are
// written.
template <CountedText Field>
std::uint8_t StoreLine(const char* p, std::size_t line, ListRecord& entry) {
  static_assert(Field.capacity <= 32);
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const __m128i kept = _mm_set1_epi8(static_cast<char>(line < 32 ? line : 32));
  const __m128i blanks = _mm_set1_epi8(' ');
  const __m128i keep_low =
      _mm_cmplt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), kept);
  const __m128i keep_high = _mm_cmplt_epi8(
      _mm_setr_epi8(16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31), kept);
  const __m128i area_low =
      _mm_or_si128(_mm_and_si128(keep_low, low), _mm_andnot_si128(keep_low, blanks));
  const __m128i area_high =
      _mm_or_si128(_mm_and_si128(keep_high, high), _mm_andnot_si128(keep_high, blanks));
  char* area = entry.CharacterArea(Field);
  if constexpr (Field.capacity == 4) {
    const int bytes = _mm_cvtsi128_si32(area_low);
    std::memcpy(area, &bytes, 4);
  } else if constexpr (Field.capacity == 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(area), area_low);
  } else {
    static_assert(Field.capacity > 16);
    // The last sixteen bytes of the field, overlapping the first sixteen.
    constexpr int kOverlap = 32 - static_cast<int>(Field.capacity);
    const __m128i tail =
        _mm_or_si128(_mm_srli_si128(area_low, 16 - kOverlap), _mm_slli_si128(area_high, kOverlap));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(area), area_low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(area + Field.capacity - 16), tail);
  }
  const unsigned blank =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(area_low, blanks))) |
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(area_high, blanks))) << 16;
  const unsigned text = ~blank & ((1u << Field.capacity) - 1);
  return static_cast<std::uint8_t>(text != 0 ? 32 - std::countl_zero(text) : 0);
}

// The control bytes of a window of 256 bytes, a bit each: found in one pass for a whole
// group, so that each line's end is the next bit. With `ascii`, bytes from 80h on are marked
// too, so that a line of UTF-8 to decode is not simple.
class ControlBits {
 public:
  static constexpr std::size_t kWindow = 256;

  ControlBits(const char* bytes, bool ascii) {
    for (std::size_t w = 0; w < words_.size(); ++w) {
      const char* at = bytes + 64 * w;
      words_[w] = std::uint64_t{Marked(at, ascii)} | std::uint64_t{Marked(at + 16, ascii)} << 16 |
                  std::uint64_t{Marked(at + 32, ascii)} << 32 |
                  std::uint64_t{Marked(at + 48, ascii)} << 48;
    }
  }
  // The first control byte at or after `from`, kWindow for none.
  std::size_t Next(std::size_t from) const {
    std::size_t w = from / 64;
    if (w >= words_.size()) return kWindow;
    std::uint64_t bits = words_[w] & (~std::uint64_t{0} << (from % 64));
    while (bits == 0) {
      if (++w == words_.size()) return kWindow;
      bits = words_[w];
    }
    return 64 * w + static_cast<std::size_t>(std::countr_zero(bits));
  }

 private:
  static unsigned Marked(const char* at, bool ascii) {
    const unsigned high = ascii ? static_cast<unsigned>(_mm_movemask_epi8(
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(at))))
                                : 0;
    return ControlBytes16(at) | high;
  }

  std::array<std::uint64_t, kWindow / 64> words_{};
};

// The next line of the group at `from` in `bytes`: ordinary bytes ended by CR LF within the
// window. Stores it (cut to the field, `cut` saying so) and moves `from` past its line end;
// false for anything else.
template <CountedText Field>
bool TakeLine(const char* bytes, const ControlBits& controls, std::size_t& from, ListRecord& entry,
              std::uint8_t& length, bool& cut) {
  const std::size_t end = controls.Next(from);
  cut = end - from > Field.capacity;
  if (end + 1 >= ControlBits::kWindow || bytes[end] != '\r' || bytes[end + 1] != '\n') {
    return false;
  }
  length = StoreLine<Field>(bytes + from, end - from, entry);
  from = end + 2;
  return true;
}
#endif

// What a cut tells of line `line` of a group (0 to 5), made once.
const std::string& CutDetail(std::size_t line) {
  static const auto kDetails = [] {
    std::array<std::string, kRawTextFields.size()> details;
    for (std::size_t i = 0; i < details.size(); ++i) {
      details[i] = "a line longer than the field's " + std::to_string(kRawTextFields[i].capacity) +
                   " characters";
    }
    return details;
  }();
  return kDetails[line];
}

// How many of the bytes, cut at a count, end with a whole character: a last lead byte whose
// character would need more bytes than follow it is left out with them.
std::size_t WholeCharacters(std::string_view utf8) noexcept {
  for (std::size_t back = 1; back <= 4 && back <= utf8.size(); ++back) {
    const auto byte = static_cast<unsigned char>(utf8[utf8.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: its lead is further back
    const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return needed > back ? utf8.size() - back : utf8.size();
  }
  return utf8.size();
}

}  // namespace

RawTextSource::RawTextSource(InputFile& text, Timestamp stamp) : text_(text), reader_(text) {
  // Set once for the whole run; every other byte is set again for each entry.
  entry_.SetStamp(kFirstDateRecorded, stamp);
  entry_.SetStamp(kLastDateEdited, stamp);
  StoreText(entry_, kAddedBy, kAddedByStamp);
}

RawTextSource::RawTextSource(InputFile& text, ImportStamp& stamp,
                             std::optional<TextEncoding> encoding, Warnings& warnings,
                             EncodingFound* found)
    : text_(text),
      reader_(text),
      stamp_(&stamp),
      encoding_(encoding.value_or(TextEncoding::kUtf8)),
      undecided_(!encoding),
      found_(found),
      warnings_(&warnings) {
  StoreText(entry_, kAddedBy, stamp.added_by());
  if (encoding_ != TextEncoding::kUtf8) return;
  const std::uint64_t before = text_.consumed();
  SkipByteOrderMark(text_);
  if (undecided_ && text_.consumed() > before) Take(TextEncoding::kUtf8);
}

void RawTextSource::Take(TextEncoding encoding) {
  encoding_ = encoding;
  undecided_ = false;
  taken_by_content_ = true;
  taken_at_ = entries_;
  if (found_ != nullptr) *found_ = encoding;
}

std::string RawTextSource::NotUtf8Detail() const {
  if (!taken_by_content_) return "bytes that are not UTF-8";
  return std::string("bytes that are not UTF-8, in a text ") +
         (taken_at_ == 0 ? "marked as UTF-8"
                         : "that entry " + std::to_string(taken_at_) + " showed to be UTF-8") +
         " (-e cp437 reads it as code page 437)";
}

bool RawTextSource::HasNext() {
  // The old reading tests for the end only after a group, never before the first.
  if (stamp_ == nullptr) return !started_ || !reader_.AtEndOfInput();
  if (!reader_.AtEndOfInput()) return true;
  if (!std::exchange(end_told_, true) && reader_.MoreAfterEndOfText()) {
    warnings_->Warn(Loss::kAfterEndOfText, text_.name(), 0, "",
                    "bytes after the Ctrl-Z that ends the text");
  }
  return false;
}

// The next line into the field by the write rule; false when the input is at its end.
template <CountedText Field>
bool RawTextSource::ReadField() {
  if (reader_.AtEndOfInput()) return false;
  reader_.ReadTextLine(BlankArea(entry_, Field), Field.capacity);
  SetTrimmedLength(entry_, Field);
  return true;
}

bool RawTextSource::ReadTold(std::size_t line) {
  // The six fields of raw text are the first six columns of the text formats.
  const CountedText field = kRawTextFields[line];
  const std::string_view name = kColumnNames[line];
  if (reader_.AtEndOfInput()) return false;
  AreaFiller::Result result;
  if (encoding_ == TextEncoding::kUtf8) {
    const std::size_t read = reader_.ReadTextLine(line_.data(), line_.size());
    std::size_t kept = read;
    // A line longer than the buffer was cut at a count of bytes, maybe inside a character,
    // which is left out (the line is cut anyway) rather than told of as broken.
    if (reader_.last_line_length() > kept) kept = WholeCharacters({line_.data(), kept});
    filler_.Begin(BlankArea(entry_, field), field.capacity);
    filler_.Append({line_.data(), kept});
    result = filler_.Finish();
    // Beyond what was kept for decoding there are more characters than any field holds.
    if (reader_.last_line_length() > kept) result.cut = true;
    if (undecided_ && std::any_of(line_.begin(), line_.begin() + static_cast<std::ptrdiff_t>(kept),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      Take(result.not_utf8 ? TextEncoding::kCodePage437 : TextEncoding::kUtf8);
      if (encoding_ == TextEncoding::kCodePage437) {
        // This line too is code page 437: its bytes as they stand, as the line buffer holds
        // at least a field's.
        std::memcpy(BlankArea(entry_, field), line_.data(), std::min(read, field.capacity));
        result = {};
        result.characters = reader_.last_line_length();
        result.cut = result.characters > field.capacity;
      }
    }
  } else {
    reader_.ReadTextLine(BlankArea(entry_, field), field.capacity);
    result.characters = reader_.last_line_length();
    result.cut = result.characters > field.capacity;
  }
  SetTrimmedLength(entry_, field);
  if (result.cut) warnings_->Warn(Loss::kTextCut, text_.name(), entries_, name, CutDetail(line));
  if (result.without_byte != 0) {
    warnings_->Warn(Loss::kNoByteForCharacter, text_.name(), entries_, name,
                    "a character that has no byte in code page 437");
  }
  if (result.not_utf8) {
    warnings_->Warn(Loss::kNotUtf8, text_.name(), entries_, name, NotUtf8Detail());
  }
  return true;
}

bool RawTextSource::TakeSimpleGroup(bool ascii, unsigned& cut) {
#if defined(__SSE2__)
  const std::string_view buffered = reader_.Buffered();
  // Room for the window and for the loads of the lines in it.
  if (buffered.size() < ControlBits::kWindow + 32) return false;
  const char* const bytes = buffered.data();
  const ControlBits controls(bytes, ascii);
  std::size_t from = 0;
  std::array<std::uint8_t, 6> lengths{};
  std::array<bool, 6> cuts{};
  const bool simple =
      TakeLine<kPhoneNumber>(bytes, controls, from, entry_, lengths[0], cuts[0]) &&
      TakeLine<kSystemName>(bytes, controls, from, entry_, lengths[1], cuts[1]) &&
      TakeLine<kSysopName>(bytes, controls, from, entry_, lengths[2], cuts[2]) &&
      TakeLine<kDescription>(bytes, controls, from, entry_, lengths[3], cuts[3]) &&
      TakeLine<kMaxModemSpeed>(bytes, controls, from, entry_, lengths[4], cuts[4]) &&
      TakeLine<kSoftware>(bytes, controls, from, entry_, lengths[5], cuts[5]);
  if (!simple) return false;
  cut = 0;
  for (std::size_t i = 0; i < kRawTextFields.size(); ++i) {
    entry_.SetLengthByte(kRawTextFields[i], lengths[i]);
    cut |= cuts[i] ? 1U << i : 0U;
  }
  reader_.TakeLines(from);
  return true;
#else
  (void)ascii;
  (void)cut;
  return false;
#endif
}

const ListRecord* RawTextSource::Next() {
  if (stamp_ == nullptr) {
    started_ = true;
    // Most groups are six lines of ordinary bytes ended by CR LF, all in the buffer.
    unsigned cut = 0;
    if (TakeSimpleGroup(false, cut)) return &entry_;
    const bool whole = ReadField<kPhoneNumber>() && ReadField<kSystemName>() &&
                       ReadField<kSysopName>() && ReadField<kDescription>() &&
                       ReadField<kMaxModemSpeed>() && ReadField<kSoftware>();
    return whole ? &entry_ : nullptr;
  }
  if (!started_) {
    started_ = true;
    const Timestamp stamp = stamp_->Get(text_.name());
    entry_.SetStamp(kFirstDateRecorded, stamp);
    entry_.SetStamp(kLastDateEdited, stamp);
  }
  ++entries_;
  // Lines that in UTF-8 are ASCII have nothing to decode, and nothing to tell but a cut.
  unsigned cut = 0;
  if (TakeSimpleGroup(encoding_ == TextEncoding::kUtf8, cut)) {
    for (std::size_t i = 0; cut != 0; ++i, cut >>= 1) {
      if ((cut & 1) != 0) {
        warnings_->Warn(Loss::kTextCut, text_.name(), entries_, kColumnNames[i], CutDetail(i));
      }
    }
    return &entry_;
  }
  for (lines_of_entry_ = 0; lines_of_entry_ < kRawTextFields.size(); ++lines_of_entry_) {
    if (!ReadTold(lines_of_entry_)) return nullptr;
  }
  return &entry_;
}

std::string RawTextSource::WhereInputEnded() const {
  if (stamp_ == nullptr) return "";
  return "entry " + std::to_string(entries_) + ": the text ends after " +
         std::to_string(lines_of_entry_) + " of its six lines; only CR ends a line";
}

std::unique_ptr<EntrySource> MakeRawTextSource(const Reading& reading) {
  return std::make_unique<RawTextSource>(reading.input, reading.stamp, reading.encoding,
                                         reading.warnings, reading.encoding_found);
}

}  // namespace vorn
