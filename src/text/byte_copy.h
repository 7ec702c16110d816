#pragma once

#include <cstddef>
#include <cstring>

#include "listfile/list_record.h"

namespace vorn {

// Copies whose sizes the compiler knows: the writers assemble their lines from these, so
// that each becomes a few moves instead of a call to memcpy. Each writes at `out` (room
// reserved by the caller) and gives the end of what it wrote.

template <std::size_t N>
char* PutLiteral(char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}

// A text field's whole character area, exactly as stored.
template <CountedText Field>
char* PutCharacters(char* out, const ListRecord& entry) {
  std::memcpy(out, entry.bytes.data() + Field.characters(), Field.capacity);
  return out + Field.capacity;
}

inline char* PutLineEnd(char* out) { return PutLiteral(out, "\r\n"); }

// 0 to 255 in decimal, without leading zeros: a length byte.
inline char* PutSmallNumber(char* out, unsigned number) {
  if (number >= 100) *out++ = static_cast<char>('0' + number / 100);
  if (number >= 10) *out++ = static_cast<char>('0' + number / 10 % 10);
  *out++ = static_cast<char>('0' + number % 10);
  return out;
}

}  // namespace vorn
