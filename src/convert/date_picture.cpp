#include "convert/date_picture.h"

#include <cstdint>

namespace vorn {

namespace {

char* WriteDecimal(char* out, int number) {
  std::uint32_t magnitude = number < 0 ? 0u - static_cast<std::uint32_t>(number)
                                       : static_cast<std::uint32_t>(number);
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

char* WritePictureField(char* out, int number) {
  if (number >= 0 && number <= 99) {
    *out++ = number >= 10 ? static_cast<char>('0' + number / 10) : ' ';
    *out++ = static_cast<char>('0' + number % 10);
    return out;
  }
  if (number < 0 && number >= -9) {
    *out++ = '-';
    *out++ = static_cast<char>('0' - number);
    return out;
  }
  *out++ = '%';
  return WriteDecimal(out, number);
}

}  // namespace

char* WriteDatePicture(char* out, const CalendarTime& time) {
  out = WritePictureField(out, time.month);
  *out++ = '/';
  out = WritePictureField(out, time.day);
  *out++ = '/';
  out = WritePictureField(out, time.year);
  *out++ = ' ';
  out = WritePictureField(out, time.hour);
  *out++ = ':';
  return WritePictureField(out, time.minute);
}

}  // namespace vorn
