#pragma once

#include "convert/program_state.h"

namespace vorn {

// /RT: a list as raw text, six lines an entry.
JobOutcome ExportRaw(ProgramState& program);

}  // namespace vorn
