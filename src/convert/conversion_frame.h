#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "convert/copy_entries.h"
#include "platform/output_file.h"

namespace vorn {

// The three jobs of the old command line.
enum class Job {
  kExportLabelled,  // /T:
  kRawImport,       // /B:
  kExportRaw,       // /RT:
};

// How a job ended, when it did not end with a raised error.
enum class JobOutcome { kCompleted, kInputMissing };

// The frame of the old jobs: the name from the command line, the existence test, the
// output name, the input then the output opened, the loop, both files closed, the
// completion line. Gives kInputMissing, with nothing opened, when the input does not exist.
JobOutcome RunJob(Job job, std::string_view command_line, JobProgress& progress,
                  WritesBehind& behind);

// Everything after the switch, blanks included; `name_start` is 1-based.
std::string NameFromCommandLine(std::string_view command_line, std::size_t name_start);

// The input name less its last three characters, then `suffix`; raises 5 for a name of
// fewer than three characters.
std::string BuildOutputName(std::string_view input_name, std::string_view suffix);

}  // namespace vorn
