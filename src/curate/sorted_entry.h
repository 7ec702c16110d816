#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "listfile/list_record.h"

namespace vorn {

// The curator's record: an entry with where it came from, its input (an index the caller
// keeps) and its number there, and its place among all the entries added, which orders
// entries of the same key (the first place first: the sorts are stable).
struct SortedEntry {
  ListRecord entry;
  std::uint32_t input = 0;
  std::uint64_t number = 0;
  std::uint64_t place = 0;
};

// A SortedEntry as a spilled run holds it: the entry, its input, number and place, with no
// padding between them, so that no byte of the file is left unset.
inline constexpr std::size_t kSpilledRecordSize = kEntrySize + 4 + 8 + 8;

inline void PackSpilled(const SortedEntry& sorted, char* record) noexcept {
  std::memcpy(record, sorted.entry.bytes.data(), kEntrySize);
  std::memcpy(record + kEntrySize, &sorted.input, 4);
  std::memcpy(record + kEntrySize + 4, &sorted.number, 8);
  std::memcpy(record + kEntrySize + 12, &sorted.place, 8);
}

inline void UnpackSpilled(const char* record, SortedEntry& sorted) noexcept {
  std::memcpy(sorted.entry.bytes.data(), record, kEntrySize);
  std::memcpy(&sorted.input, record + kEntrySize, 4);
  std::memcpy(&sorted.number, record + kEntrySize + 4, 8);
  std::memcpy(&sorted.place, record + kEntrySize + 12, 8);
}

}  // namespace vorn
