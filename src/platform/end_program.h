#pragma once

#include "platform/console.h"

namespace vorn {

// The end of the program. The files a job opened belong to the job: it closes them itself
// when it completes, and a failure that ends it closes them on its way to the trap, with
// their pending output written (and a replacement's new file removed). What is left here is
// the screen.

// The end of a run that went well: the screen gets everything written to it and its own
// attributes back. A failure here is raised like any other, so that a run never ends as a
// success with its report lost.
int EndProgram(Console& screen, int exit_code);

// The end of a run after its failure was reported: the same, but nothing is raised any
// more; whatever the host still refuses is let go.
int EndProgramAfterFailure(Console& screen, int exit_code) noexcept;

}  // namespace vorn
