#pragma once

#include <cstdint>

#include "listfile/list_record.h"
#include "platform/input_file.h"
#include "platform/output_file.h"

namespace vorn {

// The number of whole entries in a list of `length` bytes; a short tail is never read.
constexpr std::uint64_t EntryCount(std::uint64_t length) { return length / kEntrySize; }
inline std::uint64_t EntryCount(const InputFile& list) { return EntryCount(list.length()); }

// The next 173 bytes of the list into `entry`; where the file has fewer, the rest is zero.
void ReadEntry(InputFile& list, ListRecord& entry);

inline void WriteEntry(OutputFile& list, const ListRecord& entry) {
  list.Append({entry.bytes.data(), entry.bytes.size()});
}

}  // namespace vorn
