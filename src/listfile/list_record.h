#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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

static_assert(kAddedBy.characters() + kAddedBy.capacity == kEntrySize);
static_assert(kSoftware.characters() + kSoftware.capacity == kFirstDateRecorded);

}  // namespace vorn
