#pragma once

#include "app/job_context.h"

namespace vorn {

// --check: every input read as a conversion would read it, nothing written but a verdict a
// line (with -t jsonl, a JSON object a line) on standard output: the input, its format and
// how that was decided, its entries, sound or what was found of each kind, and the first
// findings of each. Each input is a job of its own, its failure caught here, at the top,
// and told in its verdict. Gives the exit status: 0 when every input is sound, otherwise
// the worst finding's (a failure that stopped the reading worse than any warning, which
// counts as the number --strict would make it; the first met of the worst). A verdict that
// cannot be written is raised.
int RunCheck(JobContext& job);

}  // namespace vorn
