#pragma once

#include <cstdint>
#include <cstring>

#include "listfile/list_record.h"
#include "platform/input_file.h"
#include "platform/output_file.h"

namespace vorn {

// A list is read and written only as whole 173-byte entries, in file order.

// The number of whole entries in a list of `length` bytes; a short tail is never read.
constexpr std::uint64_t EntryCount(std::uint64_t length) { return length / kEntrySize; }
inline std::uint64_t EntryCount(const InputFile& list) { return EntryCount(list.length()); }

// The next 173 bytes of the list into `entry`; where the file has fewer, the rest is zero.
inline void ReadEntry(InputFile& list, ListRecord& entry) {
  const std::size_t got = list.ReadFixed<kEntrySize>(entry.bytes.data());
  if (got < kEntrySize) std::memset(entry.bytes.data() + got, 0, kEntrySize - got);
}

inline void WriteEntry(OutputFile& list, const ListRecord& entry) {
  std::memcpy(list.Claim(kEntrySize), entry.bytes.data(), kEntrySize);
}

}  // namespace vorn
