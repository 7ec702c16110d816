#pragma once

#include "convert/program_state.h"
#include "platform/console.h"

namespace vorn {

// Notes where the banner goes, making room for it and the progress row below the cursor
// when they would not fit in the text area.
void PrepareScreenRow(ProgramState& program);

// The blank line, the program's name in its colours, and another blank line.
void ShowBanner(Console& screen);

// Both screens end the program normally.
ExitCode ShowUsage(Console& screen);
ExitCode ShowVersion(Console& screen);

}  // namespace vorn
