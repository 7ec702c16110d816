#pragma once

#include "convert/fixed_copy.h"
#include "listfile/list_record.h"
#include "platform/output_file.h"

namespace vorn {

inline constexpr std::size_t kRawGroupSize = 134;  // six character areas and six CR LF

// One entry as raw text: the six character areas whole, each followed by CR LF. The length
// bytes are not looked at, so filler and stray bytes pass through as stored.
inline void WriteRawGroup(OutputFile& text, const ListRecord& entry) {
  char* out = text.Claim(kRawGroupSize);
  out = PutLineEnd(PutCharacters<kPhoneNumber>(out, entry));
  out = PutLineEnd(PutCharacters<kSystemName>(out, entry));
  out = PutLineEnd(PutCharacters<kSysopName>(out, entry));
  out = PutLineEnd(PutCharacters<kDescription>(out, entry));
  out = PutLineEnd(PutCharacters<kMaxModemSpeed>(out, entry));
  PutLineEnd(PutCharacters<kSoftware>(out, entry));
}

}  // namespace vorn
