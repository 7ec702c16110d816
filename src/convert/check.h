#pragma once

#include <cstdint>
#include <optional>

#include "convert/copy_entries.h"
#include "convert/input_reading.h"
#include "formats/recognition.h"

namespace vorn {

// What reading an input whole as a conversion would has found so far: its format and how
// that was decided (nullptr until then), its entries, and the encoding raw text read by its
// content took.
struct CheckedInput {
  InputFormat format{nullptr, DecidedBy::kContent};
  std::uint64_t entries = 0;
  // The input is the file the verdicts go to, and is not read.
  bool is_output = false;
  EncodingFound encoding;
};

// Reads `input` as a conversion would (ReadInput), entry by entry, and writes nothing: what
// it could not carry over goes to the rules' warnings, and `found` says what was found as it
// is found, so that a failure, which is raised, leaves it as far as the reading went. An
// input that is `output`, the file the verdicts go to (a check over * that holds its own
// verdicts of an earlier run), is told as such and not read: what it holds is this check's
// own words, half written.
void CheckInput(const JobInput& input, const ReadingRules& rules,
                const std::optional<FileIdentity>& output, JobProgress& progress,
                CheckedInput& found);

}  // namespace vorn
