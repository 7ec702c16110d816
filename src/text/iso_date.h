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

// The date of `stamp` at `out`; gives the end.
char* PutIsoDate(char* out, Timestamp stamp) noexcept;
// The picture of a calendar time (its year since 1900), as PutIsoDate writes a stamp's.
char* PutIsoCalendar(char* out, const CalendarTime& time) noexcept;

// A date as the text formats read it, as other tools write them too: "YYYY-MM-DD", then a
// "T" or a blank and "HH:MM:SS", perhaps a fraction of a second (".5", ".000"), perhaps a
// zone ("Z", "+02:00", "-0500", "+02"); the date alone is its midnight.
struct DateText {
  CalendarTime time;          // as written, on its zone's clock; the year since 1900
  bool fraction = false;      // a fraction of a second that is not zero, dropped
  std::optional<int> offset;  // seconds east of universal time, when a zone is written
};
// The longest text that may be a date; the readers keep no more of one.
inline constexpr std::size_t kLongestDateText = 64;
// The date such a text spells, a real moment of the calendar; nothing for any other text.
std::optional<DateText> ReadIsoDate(std::string_view text) noexcept;

// Whether a text that is no date is a count of seconds or milliseconds since 1970, as some
// tools write a date unless asked for ISO 8601 (pandas' to_json, by default): 9 to 13
// digits, a sign and a fraction perhaps; as such counts, they name the years from 1973 on.
// A shorter number (a year, 19961020) is not taken for one.
bool IsCountSince1970(std::string_view text) noexcept;

// The moment on the local clock the list keeps: a date's own numbers, or, for a date with
// a zone, the local time at that moment by the host's rules (TZ). Nothing when the host
// cannot tell.
std::optional<CalendarTime> LocalCalendarOf(const DateText& date);

// The stamp of a date text read as above; nothing when it is not a date. Raises 6 for a
// moment a stamp cannot hold.
std::optional<Timestamp> ParseIsoDate(std::string_view text);

// The stamp of a date in the writers' own picture (a "T"), of a year from 1902 to 2037,
// where every moment has a stamp, found with a table instead of the calendar's arithmetic,
// into `stamp`; false for any other text, which ReadIsoDate then decides. Most dates of most
// files are such. (Not an optional: one comes back through memory, stored in parts and read
// whole, which stalls the hot path of the readers, two dates an entry.)
bool QuickIsoStamp(std::string_view text, Timestamp& stamp) noexcept;

}  // namespace vorn
