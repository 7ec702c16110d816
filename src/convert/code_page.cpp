#include "convert/code_page.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn {

namespace {

// The byte of every character up to the last of the table's (U+266B), 0x100 for none: a
// look-up of one step for the characters that are not ASCII.
constexpr char32_t kLastCharacter = 0x266B;
constexpr auto kByteOfCharacter = [] {
  std::array<std::uint16_t, kLastCharacter + 1> bytes{};
  bytes.fill(0x100);
  for (std::size_t byte = 0; byte < 256; ++byte) {
    bytes[kCodePage437[byte]] = static_cast<std::uint16_t>(byte);
  }
  return bytes;
}();
static_assert(std::ranges::max(kCodePage437) == kLastCharacter);

}  // namespace

std::optional<unsigned char> ByteForCharacter(char32_t character) noexcept {
  if (character < 0x80) return static_cast<unsigned char>(character);
  if (character > kLastCharacter || kByteOfCharacter[character] > 0xFF) return std::nullopt;
  return static_cast<unsigned char>(kByteOfCharacter[character]);
}

BlockClasses::BlockClasses(const char* bytes, std::size_t size) noexcept : base_(bytes) {
#if defined(__SSE2__)
  // Each class of the sixteen bytes at `at`, as bits.
  const auto classes_at = [&](std::size_t at) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8(0x1F)),
                                            _mm_cmplt_epi8(chunk, _mm_set1_epi8(0x7F)));
    const __m128i quote = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('"'));
    const __m128i comma = _mm_cmpeq_epi8(chunk, _mm_set1_epi8(','));
    const __m128i backslash = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\'));
    const __m128i blank = _mm_cmpeq_epi8(chunk, _mm_set1_epi8(' '));
    return std::array<std::uint64_t, 4>{
        ~static_cast<unsigned>(_mm_movemask_epi8(printable)) & 0xFFFFu,
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(quote, comma))),
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(quote, backslash))),
        ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu};
  };
  std::array<Bits*, 4> targets{&not_printable_, &comma_or_quote_, &quote_or_backslash_,
                               &not_blank_};
  std::size_t at = 0;
  // Whole chunks start at multiples of sixteen and so never cross a word.
  for (; at + 16 <= size; at += 16) {
    const auto found = classes_at(at);
    for (std::size_t k = 0; k < targets.size(); ++k) {
      (*targets[k])[at / 64] |= found[k] << (at % 64);
    }
  }
  if (at < size) {
    // The last sixteen bytes, which the chunks before have partly looked at already; they
    // may cross into the next word.
    const std::size_t last = size - 16;
    const auto found = classes_at(last);
    for (std::size_t k = 0; k < targets.size(); ++k) {
      (*targets[k])[last / 64] |= found[k] << (last % 64);
      if (last % 64 > 48) (*targets[k])[last / 64 + 1] |= found[k] >> (64 - last % 64);
    }
  }
#else
  for (std::size_t at = 0; at < size; ++at) {
    const char c = bytes[at];
    const auto byte = static_cast<unsigned char>(c);
    const std::uint64_t bit = std::uint64_t{1} << (at % 64);
    if (byte < 0x20 || byte > 0x7E) not_printable_[at / 64] |= bit;
    if (c == ',' || c == '"') comma_or_quote_[at / 64] |= bit;
    if (c == '"' || c == '\\') quote_or_backslash_[at / 64] |= bit;
    if (c != ' ') not_blank_[at / 64] |= bit;
  }
#endif
}

std::size_t FindAny(const char* bytes, std::size_t count, char a, char b, char c,
                    bool controls) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i want_a = _mm_set1_epi8(a);
  const __m128i want_b = _mm_set1_epi8(b);
  const __m128i want_c = _mm_set1_epi8(c);
  // Below 20h: as signed bytes, between 0 and 1Fh.
  const __m128i control_limit = _mm_set1_epi8(controls ? 0x20 : 0);
  for (; i + 16 <= count; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i found =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, want_a), _mm_cmpeq_epi8(chunk, want_b)),
                     _mm_or_si128(_mm_cmpeq_epi8(chunk, want_c),
                                  _mm_andnot_si128(_mm_cmplt_epi8(chunk, _mm_setzero_si128()),
                                                   _mm_cmplt_epi8(chunk, control_limit))));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(found));
    if (bits != 0) return i + static_cast<std::size_t>(std::countr_zero(bits));
  }
#endif
  for (; i < count; ++i) {
    const char byte = bytes[i];
    if (byte == a || byte == b || byte == c ||
        (controls && static_cast<unsigned char>(byte) < 0x20)) {
      return i;
    }
  }
  return count;
}

std::size_t AsciiRun(const char* bytes, std::size_t count) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= count; i += 16) {
    const auto high_bits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i))));
    if (high_bits != 0) return i + static_cast<std::size_t>(std::countr_zero(high_bits));
  }
#endif
  while (i < count && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

void AreaFiller::Begin(char* area, std::size_t capacity) noexcept {
  area_ = area;
  capacity_ = capacity;
  result_ = {};
  pending_left_ = 0;
}

void AreaFiller::AppendCharacter(char32_t character) noexcept {
  // A character cut short by this one is bytes that are not UTF-8, and comes first.
  if (pending_left_ > 0) {
    pending_left_ = 0;
    NotUtf8();
  }
  const std::optional<unsigned char> byte = ByteForCharacter(character);
  if (byte) {
    Store(*byte);
    return;
  }
  if (result_.without_byte == 0) result_.without_byte = character;
  Store('?');
}

void AreaFiller::Append(std::string_view utf8) noexcept {
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Runs of ASCII, the most of any text, are copied as they are.
    if (pending_left_ == 0) {
      const std::size_t run = AsciiRun(utf8.data() + i, utf8.size() - i);
      if (run > 0) {
        if (result_.characters < capacity_) {
          std::memcpy(area_ + result_.characters, utf8.data() + i,
                      std::min(run, capacity_ - result_.characters));
        }
        result_.characters += run;
        i += run;
        continue;
      }
    }
    const auto byte = static_cast<unsigned char>(utf8[i++]);
    if (pending_left_ > 0) {
      if ((byte & 0xC0) == 0x80) {
        pending_ = pending_ << 6 | (byte & 0x3F);
        if (--pending_left_ == 0) {
          const bool valid = pending_ >= pending_smallest_ && pending_ <= 0x10FFFF &&
                             (pending_ < 0xD800 || pending_ > 0xDFFF);
          if (valid) {
            AppendCharacter(pending_);
          } else {
            NotUtf8();
          }
        }
        continue;
      }
      // A character cut short: that much is not UTF-8, and this byte starts afresh.
      pending_left_ = 0;
      NotUtf8();
      --i;
      continue;
    }
    if ((byte & 0xE0) == 0xC0) {
      StartCharacter(byte & 0x1Fu, 1, 0x80);
    } else if ((byte & 0xF0) == 0xE0) {
      // ␀, the zero byte that pads many a list's areas, is the commonest of them.
      if (byte == 0xE2 && i + 1 < utf8.size() && utf8[i] == '\x90' && utf8[i + 1] == '\x80') {
        // Filler comes in runs: the whole run at once.
        std::size_t run = 1;
        for (i += 2; i + 2 < utf8.size() && utf8[i] == '\xE2' && utf8[i + 1] == '\x90' &&
                     utf8[i + 2] == '\x80';
             i += 3) {
          ++run;
        }
        if (result_.characters < capacity_) {
          std::memset(area_ + result_.characters, 0, std::min(run, capacity_ - result_.characters));
        }
        result_.characters += run;
        continue;
      }
      // The table's glyphs are three bytes each: whole in the piece, read at once.
      if (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80 &&
          (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
        const char32_t character = (byte & 0x0Fu) << 12 |
                                   (static_cast<unsigned char>(utf8[i]) & 0x3Fu) << 6 |
                                   (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        i += 2;
        if (character >= 0x800 && (character < 0xD800 || character > 0xDFFF)) {
          AppendCharacter(character);
        } else {
          NotUtf8();
        }
        continue;
      }
      StartCharacter(byte & 0x0Fu, 2, 0x800);
    } else if ((byte & 0xF8) == 0xF0) {
      StartCharacter(byte & 0x07u, 3, 0x10000);
    } else {
      NotUtf8();
    }
  }
}

AreaFiller::Result AreaFiller::Finish() noexcept {
  if (pending_left_ > 0) {
    pending_left_ = 0;
    NotUtf8();
  }
  result_.cut = result_.characters > capacity_;
  return result_;
}

}  // namespace vorn
