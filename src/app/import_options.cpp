#include "app/import_options.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "listfile/calendar.h"
#include "platform/local_clock.h"
#include "platform/numbered_error.h"
#include "platform/system_calls.h"
#include "text/code_page.h"
#include "text/iso_date.h"

namespace vorn {

namespace {

// The stamp of a count of seconds since 1970, universal time; nothing when the text is no
// count. Raises 6, for `source`, for a moment no stamp holds.
std::optional<Timestamp> StampOfSeconds(std::string_view seconds_text, std::string_view source) {
  std::int64_t seconds = 0;
  const char* const end = seconds_text.data() + seconds_text.size();
  const auto [stop, failure] = std::from_chars(seconds_text.data(), end, seconds);
  if (seconds_text.empty() || failure != std::errc() || stop != end) return std::nullopt;
  const std::optional<ClockReading> local = LocalTimeAt(seconds);
  const std::optional<CalendarTime> moment =
      local ? std::optional(CalendarTime{local->hour, local->minute, local->second, local->month,
                                         local->day, local->year - 1900})
            : std::nullopt;
  if (!moment || !StampHolds(*moment)) {
    RaiseError(error::kMathOverflow, source,
               std::string(seconds_text)
                   .append(" seconds since 1970 are not from ")
                   .append(kEarliestIsoDate)
                   .append(" to ")
                   .append(kLatestIsoDate)
                   .append(", the moments a list can hold"));
  }
  return CalendarToTimestamp(*moment);
}

// The stamp --stamp names: "@SECONDS" since 1970, or a date and time as the text formats
// read them, on the local clock; nothing when it names none.
std::optional<Timestamp> StampNamed(std::string_view when) {
  if (when.starts_with('@')) return StampOfSeconds(when.substr(1), "--stamp");
  const std::optional<DateText> date = ReadIsoDate(when);
  if (!date) return std::nullopt;
  const std::optional<CalendarTime> moment = LocalCalendarOf(*date);
  if (!moment || !StampHolds(*moment)) {
    RaiseError(error::kMathOverflow, "--stamp",
               std::string(when)
                   .append(" is not from ")
                   .append(kEarliestIsoDate)
                   .append(" to ")
                   .append(kLatestIsoDate)
                   .append(", the moments a list can hold"));
  }
  return CalendarToTimestamp(*moment);
}

// The "added by" of --added-by in code page 437; nothing when it does not fit the field.
std::optional<std::string> AddedByOf(std::string_view utf8) {
  std::string area(kAddedBy.capacity, ' ');
  AreaFiller filler;
  filler.Begin(area.data(), area.size());
  filler.Append(utf8);
  const AreaFiller::Result result = filler.Finish();
  if (result.cut || result.without_byte != 0 || result.not_utf8) return std::nullopt;
  area.resize(result.characters);
  return area;
}

}  // namespace

ImportOptions ImportOptionsOf(const ModernOptions& options, std::string& wrong) {
  ImportOptions import;
  if (options.stamp) {
    import.stamp = StampNamed(*options.stamp);
    if (!import.stamp) {
      wrong =
          "--stamp names no moment: give a date and time such as 1996-10-20T13:45:30, or "
          "@SECONDS since 1970";
      return import;
    }
  } else if (const char* const epoch = sys::Environment("SOURCE_DATE_EPOCH");
             epoch != nullptr && *epoch != '\0') {
    import.stamp = StampOfSeconds(epoch, "SOURCE_DATE_EPOCH");
    if (!import.stamp) {
      wrong = "SOURCE_DATE_EPOCH names no moment: give a count of seconds since 1970";
      return import;
    }
  }
  if (options.added_by) {
    const std::optional<std::string> added_by = AddedByOf(*options.added_by);
    if (!added_by) {
      wrong = "--added-by takes at most 36 characters, each one code page 437 has";
      return import;
    }
    import.added_by = *added_by;
  }
  return import;
}

}  // namespace vorn
