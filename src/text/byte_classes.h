#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn {

// What a text writer needs to know of a field's bytes: flags of TextClass.
enum TextClass : unsigned {
  kNotPrintableAscii = 1,  // some byte is not 20h to 7Eh, which UTF-8 spells the same
  kSpecialByte = 2,        // some byte is one the format writes specially (CSV quotes a
                           // field with a comma or a quote, JSON escapes a quote or a
                           // backslash)
};

// The classes of every byte of a block (an entry) found in one pass, so that each field's
// are a look at its bits: a field shorter than sixteen bytes needs no vector of its own.
// `kSpecial` are the bytes the format that asks writes specially.
template <char... kSpecial>
class BlockClasses {
 public:
  static constexpr std::size_t kLongestBlock = 192;

  // `size` from 16 to kLongestBlock.
  BlockClasses(const char* bytes, std::size_t size) noexcept;

  // The classes of `text`, which lies within the block.
  unsigned Of(std::string_view text) const noexcept {
    const auto offset = static_cast<std::size_t>(text.data() - base_);
    unsigned classes = 0;
    if (Any(not_printable_, offset, text.size())) classes |= kNotPrintableAscii;
    if constexpr (sizeof...(kSpecial) > 0) {
      if (Any(special_, offset, text.size())) classes |= kSpecialByte;
    }
    return classes;
  }
  // How long the `size` bytes (at most 64) at `offset` in the block are without their
  // trailing blanks.
  std::size_t TrimmedLengthAt(std::size_t offset, std::size_t size) const noexcept {
    const std::uint64_t not_blank = BitsAt(not_blank_, offset, size);
    return not_blank == 0 ? 0 : 64 - static_cast<std::size_t>(std::countl_zero(not_blank));
  }

 private:
  using Bits = std::array<std::uint64_t, kLongestBlock / 64>;
  // The bits of the `length` bytes at `offset`, the first the lowest; only the first 64.
  static std::uint64_t BitsAt(const Bits& bits, std::size_t offset, std::size_t length) noexcept {
    const std::size_t word = offset / 64;
    const std::size_t shift = offset % 64;
    std::uint64_t found = bits[word] >> shift;
    if (shift != 0 && word + 1 < bits.size()) found |= bits[word + 1] << (64 - shift);
    return length >= 64 ? found : found & ((std::uint64_t{1} << length) - 1);
  }
  static bool Any(const Bits& bits, std::size_t offset, std::size_t length) noexcept {
    return length != 0 && BitsAt(bits, offset, length) != 0;
  }

  const char* base_;
  Bits not_printable_{};
  Bits special_{};
  Bits not_blank_{};
};

template <char... kSpecial>
BlockClasses<kSpecial...>::BlockClasses(const char* bytes, std::size_t size) noexcept
    : base_(bytes) {
#if defined(__SSE2__)
  // Each class of the sixteen bytes at `at`, as bits.
  const auto classes_at = [&](std::size_t at) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8(0x1F)),
                                            _mm_cmplt_epi8(chunk, _mm_set1_epi8(0x7F)));
    __m128i special = _mm_setzero_si128();
    ((special = _mm_or_si128(special, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(kSpecial)))), ...);
    const __m128i blank = _mm_cmpeq_epi8(chunk, _mm_set1_epi8(' '));
    return std::array<std::uint64_t, 3>{
        ~static_cast<unsigned>(_mm_movemask_epi8(printable)) & 0xFFFFu,
        static_cast<unsigned>(_mm_movemask_epi8(special)),
        ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu};
  };
  const std::array<Bits*, 3> targets{&not_printable_, &special_, &not_blank_};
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
    if (((c == kSpecial) || ...)) special_[at / 64] |= bit;
    if (c != ' ') not_blank_[at / 64] |= bit;
  }
#endif
}

// How many of the first `count` bytes are ASCII (below 80h).
std::size_t AsciiRun(const char* bytes, std::size_t count) noexcept;

// The position of the first of `count` bytes that is `a`, `b` or `c`, or one below 20h
// when `controls` is set; `count` for none. The text readers find their structure with it.
std::size_t FindAny(const char* bytes, std::size_t count, char a, char b, char c,
                    bool controls) noexcept;

// The first of `count` bytes that is `a`, `b`, below 20h or from 80h on: where a string of
// printable ASCII ends. (Inline: a text reader calls it for every string, most of them
// ended within the first sixteen bytes.)
inline std::size_t FindAnyOrNotPrintable(const char* bytes, std::size_t count, char a,
                                         char b) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i want_a = _mm_set1_epi8(a);
  const __m128i want_b = _mm_set1_epi8(b);
  // As signed bytes, those from 80h on are negative: below 20h with the controls.
  const __m128i printable = _mm_set1_epi8(0x20);
  for (; i + 16 <= count; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i found =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, want_a), _mm_cmpeq_epi8(chunk, want_b)),
                     _mm_cmplt_epi8(chunk, printable));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(found));
    if (bits != 0) return i + static_cast<std::size_t>(std::countr_zero(bits));
  }
#endif
  for (; i < count; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (bytes[i] == a || bytes[i] == b || byte < 0x20 || byte >= 0x80) return i;
  }
  return count;
}

}  // namespace vorn
