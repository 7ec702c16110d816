#pragma once

#include "platform/console.h"
#include "platform/open_channels.h"

namespace vorn {

// The end of a run that went well: whatever is still open is closed, the screen gets
// everything written to it and its own attributes back. A failure here is raised like any
// other, so that a run never ends as a success with its output or its report lost.
int EndProgram(OpenChannels& channels, Console& screen, int exit_code);

// The end of a run after its failure was reported: the same, but nothing is raised any
// more; whatever the host still refuses is let go.
int EndProgramAfterFailure(OpenChannels& channels, Console& screen, int exit_code) noexcept;

}  // namespace vorn
