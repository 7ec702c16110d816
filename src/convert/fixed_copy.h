#pragma once

#include <cstddef>
#include <cstring>

#include "listfile/list_record.h"

namespace vorn {

// Copies whose sizes the compiler knows: the per-entry loops assemble their lines from
// these, so that each becomes a few moves instead of a call to memcpy.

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

}  // namespace vorn
