#include "app/import_options.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

#include "listfile/calendar.h"
#include "platform/local_clock.h"
#include "platform/system_calls.h"
#include "text/code_page.h"
#include "text/iso_date.h"

namespace vorn {

namespace {

// "YYYY-MM-DDTHH:MM:SS" of a local date and time, whatever its year.
std::string LocalTimeText(int year, int month, int day, int hour, int minute, int second) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour,
                minute, second);
  return text.data();
}

// Why `given` holds no stamp: the moments a list holds are on its local clock, so the local
// time it is, when the text said it otherwise, is what is out of their range.
std::string NotAStamp(std::string_view given, const std::optional<std::string>& local) {
  std::string why(given);
  why.append(" is ");
  if (local) why.append(*local).append(" on the local clock, ");
  return why.append("not from ")
      .append(kEarliestIsoDate)
      .append(" to ")
      .append(kLatestIsoDate)
      .append(", the moments a list can hold");
}

// The moment of a count of seconds since 1970, universal time; nothing when the text is no
// count. `given` is how the user gave it, for the refusal of one no stamp holds.
std::optional<GivenMoment> MomentOfSeconds(std::string_view seconds_text,
                                           const std::string& given) {
  std::int64_t seconds = 0;
  const char* const end = seconds_text.data() + seconds_text.size();
  const auto [stop, failure] = std::from_chars(seconds_text.data(), end, seconds);
  if (seconds_text.empty() || failure != std::errc() || stop != end) return std::nullopt;
  const std::optional<ClockReading> local = LocalTimeAt(seconds);
  if (!local) return GivenMoment{std::nullopt, NotAStamp(given, std::nullopt)};
  const CalendarTime moment{local->hour,  local->minute, local->second,
                            local->month, local->day,    local->year - 1900};
  if (!StampHolds(moment)) {
    return GivenMoment{std::nullopt,
                       NotAStamp(given, LocalTimeText(local->year, local->month, local->day,
                                                      local->hour, local->minute, local->second))};
  }
  return GivenMoment{CalendarToTimestamp(moment), ""};
}

// The moment --stamp names: "@SECONDS" since 1970, or a date and time as the text formats
// read them, on the local clock; nothing when it names none.
std::optional<GivenMoment> MomentNamed(std::string_view when) {
  const std::string given = "--stamp=" + std::string(when);
  if (when.starts_with('@')) return MomentOfSeconds(when.substr(1), given);
  const std::optional<DateText> date = ReadIsoDate(when);
  if (!date) return std::nullopt;
  const std::optional<CalendarTime> moment = LocalCalendarOf(*date);
  if (!moment) return GivenMoment{std::nullopt, NotAStamp(given, std::nullopt)};
  if (!StampHolds(*moment)) {
    // A date without a zone is on the local clock as it stands.
    const std::optional<std::string> local =
        date->offset ? std::optional(LocalTimeText(moment->year + 1900, moment->month, moment->day,
                                                   moment->hour, moment->minute, moment->second))
                     : std::nullopt;
    return GivenMoment{std::nullopt, NotAStamp(given, local)};
  }
  return GivenMoment{CalendarToTimestamp(*moment), ""};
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
    const std::optional<GivenMoment> moment = MomentNamed(*options.stamp);
    if (!moment) {
      wrong =
          "--stamp names no moment: give a date and time such as 1996-10-20T13:45:30, or "
          "@SECONDS since 1970";
      return import;
    }
    import.stamp = *moment;
  } else if (const char* const epoch = sys::Environment("SOURCE_DATE_EPOCH");
             epoch != nullptr && *epoch != '\0') {
    const std::optional<GivenMoment> moment =
        MomentOfSeconds(epoch, "SOURCE_DATE_EPOCH=" + std::string(epoch));
    if (!moment) {
      wrong = "SOURCE_DATE_EPOCH names no moment: give a count of seconds since 1970";
      return import;
    }
    import.stamp = *moment;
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
