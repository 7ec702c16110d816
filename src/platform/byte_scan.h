#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn {

// Byte searches for the per-entry loops, sixteen bytes at a time with SSE2 (every x86-64 has
// it), one at a time elsewhere.

#if defined(__SSE2__)
namespace byte_scan_detail {

// One bit for each of 16 bytes that is below 20h.
inline unsigned ControlBytes16(const char* bytes) {
  const __m128i last_control = _mm_set1_epi8(0x1f);
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  // x <= 1Fh exactly where max(x, 1Fh) is 1Fh.
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(chunk, last_control), last_control)));
}

// One bit for each of 16 bytes that is not a blank.
inline unsigned NonBlankBytes16(const char* bytes) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' ')))) &
         0xffffu;
}

}  // namespace byte_scan_detail
#endif

// The position of the first byte below 20h (a control character), or `count` if none is.
inline std::size_t FirstControlByte(const char* bytes, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__)
  using byte_scan_detail::ControlBytes16;
  // A line of raw text is seldom longer than 64 bytes: one look at 64 finds its end with a
  // branch the processor can foresee.
  for (; i + 64 <= count; i += 64) {
    const std::uint64_t controls = std::uint64_t{ControlBytes16(bytes + i)} |
                                   std::uint64_t{ControlBytes16(bytes + i + 16)} << 16 |
                                   std::uint64_t{ControlBytes16(bytes + i + 32)} << 32 |
                                   std::uint64_t{ControlBytes16(bytes + i + 48)} << 48;
    if (controls != 0) return i + static_cast<std::size_t>(std::countr_zero(controls));
  }
  for (; i + 16 <= count; i += 16) {
    const unsigned controls = ControlBytes16(bytes + i);
    if (controls != 0) return i + static_cast<std::size_t>(std::countr_zero(controls));
  }
#endif
  while (i < count && static_cast<unsigned char>(bytes[i]) >= 0x20) ++i;
  return i;
}

// The 1-based position of the last byte that is not a blank, 0 for none.
inline std::size_t LastNonBlank(const char* bytes, std::size_t count) {
  std::size_t length = count;
#if defined(__SSE2__)
  for (; length >= 16; length -= 16) {
    const unsigned non_blank = byte_scan_detail::NonBlankBytes16(bytes + length - 16);
    if (non_blank != 0) {
      return length - 16 + static_cast<std::size_t>(32 - std::countl_zero(non_blank));
    }
  }
#endif
  while (length > 0 && bytes[length - 1] == ' ') --length;
  return length;
}

}  // namespace vorn
