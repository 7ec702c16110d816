#pragma once

#include <cstdint>
#include <string_view>

#include "convert/copy_entries.h"
#include "convert/input_reading.h"
#include "formats/recognition.h"

namespace vorn {

// What reading an input whole as a conversion would has found so far: its format and how
// that was decided (nullptr until then), its entries, the encoding raw text read by its
// content took, and what a refused input looks like.
struct CheckedInput {
  InputFormat format{nullptr, DecidedBy::kContent};
  std::uint64_t entries = 0;
  EncodingFound encoding;
  // A word for what an input whose format is refused looks like ("zip", "jsonl", "text":
  // LooksLikeWord); empty for any other.
  std::string_view looks_like;
};

// Reads `file`, opened and not yet read, as a conversion would (ReadInput), entry by entry,
// and writes nothing: its format decided by `ordered` (-f) or by its first bytes and the
// extension of its name, what it could not carry over told to the rules' warnings, and
// `found` saying what was found as it is found, so that a failure, which is raised, leaves
// it as far as the reading went (a refusal of the format with what the input looks like).
void CheckFile(InputFile file, const FormatDescription* ordered, const ReadingRules& rules,
               JobProgress& progress, CheckedInput& found);

}  // namespace vorn
