#pragma once

#include <cstddef>

#include "listfile/calendar.h"

namespace vorn {

// The most that DatePicture writes: five fields of "%" and an 11-character number, and
// the four characters between them.
inline constexpr std::size_t kMaxDatePictureSize = 5 * 12 + 4;

// Month, day, year, hour and minute in the picture "##/##/## ##:##" at `out`; gives the
// end of what was written. A number that fits two positions stands right-aligned after a
// blank; one that does not is written whole after a "%".
char* WriteDatePicture(char* out, const CalendarTime& time);

}  // namespace vorn
