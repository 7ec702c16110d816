#pragma once

#include <optional>
#include <string_view>

#include "listfile/list_record.h"
#include "listfile/program_version.h"
#include "platform/local_clock.h"

namespace vorn {

// What an import writes as the name of whoever added an entry: the program itself.
inline constexpr std::string_view kAddedByStamp = "VORN " VORN_VERSION_TEXT;

// The stamp of a clock reading, taken to the nearest second; raises 6 from 19 January
// 2038, 03:14:08 on, when the format's 32 bits no longer hold it.
Timestamp StampFromClock(const ClockReading& reading);

// One reading of the clock for the whole run, taken when an entry first needs it: the
// stamp of entries that carry no dates, as the raw import gives every entry.
class ImportStamp {
 public:
  Timestamp Get();

 private:
  std::optional<Timestamp> stamp_;
};

}  // namespace vorn
