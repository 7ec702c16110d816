#pragma once

#include "app/job_context.h"

namespace vorn {

// --check: every input read as a conversion would read it, each folder among them walked
// (CheckInputs), nothing written but a verdict a line (with -t jsonl, a JSON object a line)
// on standard output or into -o's FILE, put in place once the whole check is done: the
// input, its format and how that was decided, its entries, sound or what was found of each
// kind, and the first findings of each; or what a name met is that is not judged (the output,
// a file met before, a link, a FIFO). Each input is a job of its own, its failure caught
// here, at the top, and told in its verdict. Gives the exit status: 0 when every input is
// sound, otherwise the worst finding's (a failure that stopped the reading worse than any
// warning, which counts as the number --strict would make it; the first met of the worst).
// An input that is where the verdicts go and held something (55), and a verdict that cannot
// be written, are raised.
int RunCheck(JobContext& job);

}  // namespace vorn
