#pragma once

#include <string_view>

#include "convert/program_state.h"
#include "listfile/list_record.h"
#include "platform/byte_scan.h"
#include "platform/local_clock.h"

namespace vorn {

inline constexpr std::string_view kAddedByStamp = "VORN v1.10.CW";

// /B: raw text back into a list, every entry stamped with one reading of the clock.
JobOutcome RawImport(ProgramState& program);

// The stamp of a clock reading, taken to the nearest second; raises 6 from 19 January
// 2038, 03:14:08 on, when the format's 32 bits no longer hold it.
Timestamp StampFromClock(const ClockReading& reading);

// The 1-based position of the last character that is not a blank, 0 for none: what the
// import stores as a field's length byte.
inline std::size_t TrimmedLength(std::string_view text) noexcept {
  return LastNonBlank(text.data(), text.size());
}

// `text` into the field's characters: cut to its width, or filled up with blanks.
void StoreCutOrFill(ListRecord& entry, CountedText field, std::string_view text);

}  // namespace vorn
