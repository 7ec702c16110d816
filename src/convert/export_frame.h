#pragma once

#include <cstdint>

#include "convert/conversion_frame.h"
#include "listfile/list_file.h"

namespace vorn {

// The frame both exports share: the work for one entry runs once for each whole entry of
// the list, after the progress mark. `work` takes the list, the output and the entry
// buffer.
template <typename WorkForEntry>
JobOutcome RunExport(ProgramState& program, const FrameParameters& frame, WorkForEntry work) {
  const auto output_name = OpenJobFiles(program, frame);
  if (!output_name) return JobOutcome::kInputMissing;
  InputFile& list = *program.channels.input;
  OutputFile& text = *program.channels.output;

  const std::uint64_t entries = EntryCount(list);
  ShowWorking(program);
  for (std::uint64_t k = 1; k <= entries; ++k) {
    ShowProgress(program);
    work(list, text, program.entry);
  }
  FinishJob(program, *output_name);
  return JobOutcome::kCompleted;
}

}  // namespace vorn
