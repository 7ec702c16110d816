/*
 * Scans bytes for the first that stops a run: a wanted or control byte, or one that isn't ASCII.
 * Both scans take sixteen bytes at a time under SSE2 and finish singly; a result of `count` means
 * nothing stopped them.
 */
#include "text/byte_classes.h"

namespace vorn {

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
    // Without `controls` the limit is 0, and no byte is both non-negative and below 0, so the last
    // term matches nothing.
    const __m128i found =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, want_a), _mm_cmpeq_epi8(chunk, want_b)),
                     _mm_or_si128(_mm_cmpeq_epi8(chunk, want_c),
                                  _mm_andnot_si128(_mm_cmplt_epi8(chunk, _mm_setzero_si128()),
                                                   _mm_cmplt_epi8(chunk, control_limit))));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(found));
    // Bit k stands for byte k, so the lowest set bit is the first match: i = 16 and bits 1000b
    // give 19.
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
    // The mask gathers each byte's top bit, set just from 80h on, so no comparison is needed.
    const auto high_bits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i))));
    if (high_bits != 0) return i + static_cast<std::size_t>(std::countr_zero(high_bits));
  }
#endif
  while (i < count && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

}  // namespace vorn
