#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn {

// A count of seconds since 1 January 1970, 00:00:00 on the local clock; every day has
// 86400 of them. Stored signed, 32 bits, low byte first.
using Timestamp = std::int32_t;

// Where a text field lies in an entry: its length byte at `offset`, then `capacity`
// bytes of characters.
struct CountedText {
  std::size_t offset;
  std::size_t capacity;

  constexpr std::size_t characters() const { return offset + 1; }
};

inline constexpr std::size_t kEntrySize = 173;

inline constexpr CountedText kPhoneNumber{0, 20};
inline constexpr CountedText kSystemName{21, 30};
inline constexpr CountedText kSysopName{52, 30};
inline constexpr CountedText kDescription{83, 30};
inline constexpr CountedText kMaxModemSpeed{114, 4};
inline constexpr CountedText kSoftware{119, 8};
inline constexpr std::size_t kFirstDateRecorded = 128;
inline constexpr std::size_t kLastDateEdited = 132;
inline constexpr CountedText kAddedBy{136, 36};

// The six fields that raw text carries, in the order of its lines.
inline constexpr std::array<CountedText, 6> kRawTextFields{kPhoneNumber, kSystemName,    kSysopName,
                                                           kDescription, kMaxModemSpeed, kSoftware};

// One 173-byte entry of a list, exactly as stored.
struct ListRecord {
  std::array<char, kEntrySize> bytes{};

  std::string_view Characters(CountedText field) const {
    return {bytes.data() + field.characters(), field.capacity};
  }
  char* CharacterArea(CountedText field) { return bytes.data() + field.characters(); }
  std::uint8_t LengthByte(CountedText field) const {
    return static_cast<std::uint8_t>(bytes[field.offset]);
  }
  void SetLengthByte(CountedText field, std::uint8_t length) {
    bytes[field.offset] = static_cast<char>(length);
  }

  Timestamp Stamp(std::size_t offset) const {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[offset + i])) << (8 * i);
    }
    return static_cast<Timestamp>(value);
  }
  void SetStamp(std::size_t offset, Timestamp stamp) {
    const auto value = static_cast<std::uint32_t>(stamp);
    for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
  }
};

// The seven text fields, in the order of the entry.
inline constexpr std::array<CountedText, 7> kTextFields{
    kPhoneNumber, kSystemName, kSysopName, kDescription, kMaxModemSpeed, kSoftware, kAddedBy};

// The characters of a set of text fields together: what a writer of them all reserves room
// for, at most.
template <std::size_t N>
constexpr std::size_t CapacityOf(const std::array<CountedText, N>& fields) {
  std::size_t sum = 0;
  for (const CountedText& field : fields) sum += field.capacity;
  return sum;
}
inline constexpr std::size_t kTextCapacity = CapacityOf(kTextFields);

static_assert(kAddedBy.characters() + kAddedBy.capacity == kEntrySize);
static_assert(kSoftware.characters() + kSoftware.capacity == kFirstDateRecorded);

// How a text is written into a field, by every writer of lists: its characters are the
// text cut to the field's width, or filled up with blanks to it, and its length byte is the
// text's length without trailing blanks. (Readers never look at the length byte.)

// The 1-based position of the last character that is not a blank (only 20h is one), 0 for
// none.
inline std::size_t TrimmedLength(std::string_view text) noexcept {
  std::size_t length = text.size();
#if defined(__SSE2__)
  // Sixteen bytes at a time from the end: most areas end in a run of blanks.
  for (; length >= 16; length -= 16) {
    const __m128i chunk =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + length - 16));
    const unsigned non_blank =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' ')))) &
        0xffffu;
    if (non_blank != 0) {
      return length - 16 + static_cast<std::size_t>(32 - std::countl_zero(non_blank));
    }
  }
#endif
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

// `count` bytes, as a text field's are, copied in at most two moves of a fixed size that
// overlap: a copy of unknown length otherwise becomes a string instruction whose start-up
// costs more than the copy of a field.
inline void CopyShort(char* out, const char* from, std::size_t count) noexcept {
  const auto both = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
    std::memcpy(out, from, N);
    std::memcpy(out + count - N, from + count - N, N);
  };
  if (count > 32 && count <= 64) {
    both(std::integral_constant<std::size_t, 32>{});
  } else if (count >= 16 && count <= 32) {
    both(std::integral_constant<std::size_t, 16>{});
  } else if (count >= 8 && count < 16) {
    both(std::integral_constant<std::size_t, 8>{});
  } else if (count >= 4 && count < 8) {
    both(std::integral_constant<std::size_t, 4>{});
  } else if (count < 4) {
    for (std::size_t i = 0; i < count; ++i) out[i] = from[i];
  } else {
    std::memcpy(out, from, count);
  }
}

// The field's characters, all blanks: a writer copies at most the field's width of text
// over them and then calls SetTrimmedLength. (Filled first and copied over: a fill of known
// size costs a few stores.)
inline char* BlankArea(ListRecord& entry, CountedText field) {
  char* area = entry.CharacterArea(field);
  // A fill of a size the compiler knows is a few stores; the fields have five widths.
  switch (field.capacity) {
    case 4:
      std::memset(area, ' ', 4);
      break;
    case 8:
      std::memset(area, ' ', 8);
      break;
    case 20:
      std::memset(area, ' ', 20);
      break;
    case 30:
      std::memset(area, ' ', 30);
      break;
    case 36:
      std::memset(area, ' ', 36);
      break;
    default:
      std::memset(area, ' ', field.capacity);
  }
  return area;
}

inline void SetTrimmedLength(ListRecord& entry, CountedText field) {
  entry.SetLengthByte(field, static_cast<std::uint8_t>(TrimmedLength(entry.Characters(field))));
}

// `text` into the field by the rule above. The length is measured on the text, not read
// back from the area just written: a load that overlaps a copy's small stores waits for
// them, and the blanks of the fill would not count anyway.
inline void StoreText(ListRecord& entry, CountedText field, std::string_view text) {
  const std::string_view kept = text.substr(0, std::min(text.size(), field.capacity));
  CopyShort(BlankArea(entry, field), kept.data(), kept.size());
  entry.SetLengthByte(field, static_cast<std::uint8_t>(TrimmedLength(kept)));
}

}  // namespace vorn
