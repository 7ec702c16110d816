#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "curate/entry_key.h"

namespace vorn {

// An entry's place among those of a job with the start of its key: what the search for
// doubles sorts, a fifth of the size of the entry it stands for.
struct KeyedPlace {
  EntryKey::Prefix prefix;
  std::uint64_t place = 0;
};

// A keyed place as the sort keeps it, in memory and in its files alike: the prefix's four
// words, then the place with `whole` in its top bit and `keyless` in the one below.
// Forty bytes, none of them padding: a fifth less to move at every step of the sort than a
// KeyedPlace.
struct PackedPlace {
  std::array<std::uint64_t, 4> words;
  std::uint64_t tagged;

  static constexpr std::uint64_t kWholeBit = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kKeylessBit = std::uint64_t{1} << 62;
  static constexpr std::uint64_t kPlaceBits = kKeylessBit - 1;
  static PackedPlace Of(const EntryKey::Prefix& prefix, std::uint64_t place) noexcept {
    return {prefix.words,
            place | (prefix.whole ? kWholeBit : 0) | (prefix.keyless ? kKeylessBit : 0)};
  }
  EntryKey::Prefix prefix() const noexcept {
    return {words, (tagged & kWholeBit) != 0, (tagged & kKeylessBit) != 0};
  }
  std::uint64_t place() const noexcept { return tagged & kPlaceBits; }
};

static_assert(sizeof(PackedPlace) == 40, "a packed place is its record, with no padding");

// What the sort writes to its files and the merges read: a PackedPlace as it stands.
inline constexpr std::size_t kKeyedPlaceRecord = sizeof(PackedPlace);

inline void PackRecord(const KeyedPlace& keyed, char* record) noexcept {
  const PackedPlace packed = PackedPlace::Of(keyed.prefix, keyed.place);
  std::memcpy(record, &packed, kKeyedPlaceRecord);
}

inline void UnpackRecord(const char* record, KeyedPlace& keyed) noexcept {
  std::memcpy(keyed.prefix.words.data(), record, 32);
  std::uint64_t tagged = 0;
  std::memcpy(&tagged, record + 32, 8);
  keyed.prefix.whole = (tagged & PackedPlace::kWholeBit) != 0;
  keyed.prefix.keyless = (tagged & PackedPlace::kKeylessBit) != 0;
  keyed.place = tagged & PackedPlace::kPlaceBits;
}

// The order of the sort: by prefix, word by word (each compared once: these are the steps
// of every sort and merge), then by place. Objects, not functions: std::sort then calls
// them in line.
inline bool WordsBefore(const std::array<std::uint64_t, 4>& a,
                        const std::array<std::uint64_t, 4>& b) noexcept {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}
inline constexpr auto kKeyedBefore = [](const KeyedPlace& a, const KeyedPlace& b) noexcept {
  for (std::size_t i = 0; i < a.prefix.words.size(); ++i) {
    if (a.prefix.words[i] != b.prefix.words[i]) return a.prefix.words[i] < b.prefix.words[i];
  }
  return a.place < b.place;
};
inline constexpr auto kPackedBefore = [](const PackedPlace& a, const PackedPlace& b) noexcept {
  for (std::size_t i = 0; i < a.words.size(); ++i) {
    if (a.words[i] != b.words[i]) return a.words[i] < b.words[i];
  }
  return a.place() < b.place();
};
inline constexpr auto kPackedBeforePrefix = [](const PackedPlace& packed,
                                               const EntryKey::Prefix& bound) noexcept {
  return WordsBefore(packed.words, bound.words);
};

}  // namespace vorn
