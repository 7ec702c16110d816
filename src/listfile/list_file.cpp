#include "listfile/list_file.h"

#include <cstring>

namespace vorn {

void ReadEntry(InputFile& list, ListRecord& entry) {
  const std::size_t got = list.Read(entry.bytes.data(), kEntrySize);
  if (got < kEntrySize) std::memset(entry.bytes.data() + got, 0, kEntrySize - got);
}

}  // namespace vorn
