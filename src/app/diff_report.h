#pragma once

#include "app/modern_command_line.h"
#include "listfile/warnings.h"
#include "platform/error_stream.h"
#include "platform/output_file.h"

namespace vorn {

// --diff OLD NEW: both lists read (any formats, as a conversion reads them; what reading
// them loses told through `warnings`) and compared by the key in bounded memory (see
// ListComparison), the entries of one key matched like with like (KeyPairing); with
// --texts by their texts and dates alone. A report on standard output of each entry
// removed, added and changed with the fields that changed, a line for the keys that differ
// and stand more than once, and a last line of counts; with -t jsonl a JSON object an
// entry. Gives the exit status as diff does: 0 when the lists hold the same entries, 1 when
// they differ, 2 for a wrong command line; a failure is raised to the caller.
int RunDiff(const ModernOptions& options, ErrorStream& err, Warnings& warnings,
            WritesBehind& behind);

}  // namespace vorn
