#pragma once

#include "app/job_context.h"

namespace vorn {

// --diff OLD NEW: both lists read as a conversion reads them (ReadListPair; what reading
// them loses told as a conversion's warnings are) and compared by the key in bounded memory
// (see ListComparison), the entries of one key matched like with like (KeyPairing); with
// --texts by their texts and dates alone. A report on standard output of each entry
// removed, added and changed with the fields that changed, a line for the keys that differ
// and stand more than once, and a last line of counts; with -t jsonl a JSON object a
// difference. Gives the exit status as diff does: 0 when the lists hold the same entries,
// 1 when they differ, 2 for a -t or a key it does not take; a failure is raised.
int RunDiff(JobContext& job);

}  // namespace vorn
