#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "listfile/list_record.h"
#include "listfile/program_version.h"
#include "platform/local_clock.h"

namespace vorn {

// What an import writes as the name of whoever added an entry: the program itself.
inline constexpr std::string_view kAddedByStamp = "VORN " VORN_VERSION_TEXT;

// The stamp of a clock reading, taken to the nearest second; raises 6 from 19 January
// 2038, 03:14:08 on, when the format's 32 bits no longer hold it.
Timestamp StampFromClock(const ClockReading& reading);

// The moment an import is told to give the entries without dates (--stamp,
// SOURCE_DATE_EPOCH), when one is told: its stamp, or, for a moment no stamp holds, why, which
// fails (6) only an input that needs the moment, as a clock past what a stamp holds does.
struct GivenMoment {
  std::optional<Timestamp> stamp;  // with no refusal either: the clock's
  std::string refused;
};

// What an import gives the entries that carry no dates and no "added by": one moment for
// the whole run, by default one reading of the clock taken when an entry first needs it,
// and the program's own name; either may be given instead, so that two imports of the same
// text are the same.
class ImportStamp {
 public:
  ImportStamp() = default;
  // `moment`: the stamp to give, nothing for the clock's; `added_by`: code page 437, at
  // most the field's 36 characters.
  ImportStamp(GivenMoment moment, std::string added_by)
      : stamp_(moment.stamp), refused_(std::move(moment.refused)), added_by_(std::move(added_by)) {}

  // The stamp; `subject`, the input that first needs it, is named when the clock reads, or
  // the moment given is, one no stamp holds (6).
  Timestamp Get(std::string_view subject);
  std::string_view added_by() const noexcept { return added_by_; }

 private:
  std::optional<Timestamp> stamp_;
  std::string refused_;  // why the moment given holds no stamp
  std::string added_by_{kAddedByStamp};
};

}  // namespace vorn
