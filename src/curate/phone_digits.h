#pragma once

#include <cstddef>
#include <string_view>

namespace vorn {

// The key `phone_digits`: the number a phone text dials, so that one board written many ways
// is one board. Its digits in their order, whatever stands between them; letters counted as
// the digits of a telephone's keypad (ABC 2, DEF 3, ... WXYZ 9, of either case) when the
// text holds a digit too (1-800-BBS-HOME is 1-800-227-4663, but "unlisted" dials nothing);
// and of an eleven-digit number that begins with 1, the North American trunk prefix, the
// 1 dropped: 1-372-555-5423, +1 372 555 5423 and (372) 555 5423 are one number.
//
// A text without a digit has no key: it is no number at all (empty, "unlisted", "telnet
// host"), and two such are not the same board any more than two NULLs of an SQL column are
// the same value.
//
// Writes the key's digits to `digits` (room for `text.size()` of them) and gives how many:
// none for a text that has no key.
std::size_t PhoneDigitsOf(std::string_view text, char* digits) noexcept;

}  // namespace vorn
