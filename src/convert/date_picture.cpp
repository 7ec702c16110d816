/*
 * Writes a calendar time as text into the caller's buffer, without a terminating null. Each of the
 * five numbers takes a two-character form when it has one, else a longer form marked with "%", and
 * each helper returns where the next character goes.
 */
#include "convert/date_picture.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace vorn {

namespace {

char* WriteDecimal(char* out, int number) {
  // Negated as unsigned, so that the lowest int does not overflow.
  std::uint32_t magnitude =
      number < 0 ? 0u - static_cast<std::uint32_t>(number) : static_cast<std::uint32_t>(number);
  if (number < 0) *out++ = '-';
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

// " 0" to "99", two characters a number.
constexpr auto kTwoPositions = [] {
  std::array<char, 200> table{};
  for (std::size_t n = 0; n < 100; ++n) {
    table[2 * n] = n >= 10 ? static_cast<char>('0' + n / 10) : ' ';
    table[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return table;
}();

char* WritePictureField(char* out, int number) {
  // The cast makes negative numbers huge, so one comparison tests for 0 to 99.
  if (static_cast<unsigned>(number) <= 99) {
    std::memcpy(out, &kTwoPositions[2 * static_cast<std::size_t>(number)], 2);
    return out + 2;
  }
  if (number < 0 && number >= -9) {
    *out++ = '-';
    *out++ = static_cast<char>('0' - number);
    return out;
  }
  *out++ = '%';
  // 100 becomes "%100" and -10 becomes "%-10".
  return WriteDecimal(out, number);
}

}  // namespace

char* WriteDatePicture(char* out, const CalendarTime& time) {
  out = WritePictureField(out, time.month);
  *out++ = '/';
  out = WritePictureField(out, time.day);
  *out++ = '/';
  // Years count from 1900, so 2005 is 105 and comes out as "%105".
  out = WritePictureField(out, time.year);
  *out++ = ' ';
  out = WritePictureField(out, time.hour);
  *out++ = ':';
  return WritePictureField(out, time.minute);
}

}  // namespace vorn
