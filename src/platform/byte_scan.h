#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn {

// Byte searches for the per-entry loops, many bytes at a time: 16 with SSE2 (every x86-64
// has it), 8 in a 64-bit word elsewhere.

namespace byte_scan_detail {

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;

inline std::uint64_t Load64(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace byte_scan_detail

// The position of the first byte below 20h (a control character), or `count` if none is.
inline std::size_t FirstControlByte(const char* bytes, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i last_control = _mm_set1_epi8(0x1f);
  for (; i + 16 <= count; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    // x <= 1Fh exactly where max(x, 1Fh) is 1Fh.
    const int controls =
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(chunk, last_control), last_control));
    if (controls != 0)
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(controls)));
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    using byte_scan_detail::kEveryByte;
    for (; i + 8 <= count; i += 8) {
      const std::uint64_t word = byte_scan_detail::Load64(bytes + i);
      // The lowest flagged byte is exactly the first one below 20h.
      const std::uint64_t below = (word - 0x20 * kEveryByte) & ~word & (0x80 * kEveryByte);
      if (below != 0) return i + static_cast<std::size_t>(std::countr_zero(below)) / 8;
    }
  }
#endif
  while (i < count && static_cast<unsigned char>(bytes[i]) >= 0x20) ++i;
  return i;
}

// The 1-based position of the last byte that is not a blank, 0 for none.
inline std::size_t LastNonBlank(const char* bytes, std::size_t count) {
  std::size_t length = count;
  if constexpr (std::endian::native == std::endian::little) {
    using byte_scan_detail::kEveryByte;
    for (; length >= 8; length -= 8) {
      const std::uint64_t differs =
          byte_scan_detail::Load64(bytes + length - 8) ^ (' ' * kEveryByte);
      if (differs == 0) continue;
      // The highest byte that differs from a blank is the last character that is not one.
      const std::uint64_t low7 = 0x7f * kEveryByte;
      const std::uint64_t nonzero_bytes = (((differs & low7) + low7) | differs) & ~low7;
      return length - 8 + static_cast<std::size_t>(63 - std::countl_zero(nonzero_bytes)) / 8 + 1;
    }
  }
  while (length > 0 && bytes[length - 1] == ' ') --length;
  return length;
}

}  // namespace vorn
