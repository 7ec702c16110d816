#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "listfile/calendar.h"
#include "listfile/list_record.h"

namespace vorn {

// Dates as the text formats write them: ISO 8601 local date and time without a zone, as
// the stamps carry none: "YYYY-MM-DDTHH:MM:SS".
inline constexpr std::size_t kIsoDateSize = 19;
// The first and last moments a stamp holds.
inline constexpr std::string_view kEarliestIsoDate = "1901-12-13T20:45:52";
inline constexpr std::string_view kLatestIsoDate = "2038-01-19T03:14:07";

// The date of `stamp` at `out`; gives the end.
char* PutIsoDate(char* out, Timestamp stamp) noexcept;

// The calendar time such a text spells (a blank for the "T" is taken too); nothing when it
// is none or names no real moment.
std::optional<CalendarTime> ReadIsoDate(std::string_view text) noexcept;

// The stamp of such a text; nothing when it is not a date. Raises 6 for a moment a stamp
// cannot hold.
std::optional<Timestamp> ParseIsoDate(std::string_view text);

// The stamp of a date in the writers' own picture (a "T"), of a year from 1902 to 2037,
// where every moment has a stamp, found with a table instead of the calendar's arithmetic;
// nothing for any other text, which ReadIsoDate then decides. Most dates of most files are
// such.
std::optional<Timestamp> QuickIsoStamp(std::string_view text) noexcept;

}  // namespace vorn
