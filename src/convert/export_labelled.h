#pragma once

#include "convert/program_state.h"
#include "listfile/list_record.h"
#include "platform/input_file.h"
#include "platform/output_file.h"

namespace vorn {

// /T: a list as a report of ten labelled lines an entry.
JobOutcome ExportLabelled(ProgramState& program);

// Reads the next entry into `entry` and writes its block of the report.
void WriteLabelledEntry(InputFile& list, OutputFile& report, ListRecord& entry);

}  // namespace vorn
