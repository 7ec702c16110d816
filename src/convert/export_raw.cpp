#include "convert/export_raw.h"

#include "convert/conversion_frame.h"
#include "convert/raw_text.h"
#include "listfile/list_file.h"

namespace vorn {

JobOutcome ExportRaw(ProgramState& program) {
  const auto output_name = OpenJobFiles(program, kRawExportFrame);
  if (!output_name) return JobOutcome::kInputMissing;
  InputFile& list = *program.channels.input;
  OutputFile& text = *program.channels.output;

  const std::uint64_t entries = EntryCount(list);
  ShowWorking(program);
  for (std::uint64_t k = 1; k <= entries; ++k) {
    ShowProgress(program);
    ReadEntry(list, program.entry);
    WriteRawGroup(text, program.entry);
  }
  FinishJob(program, *output_name);
  return JobOutcome::kCompleted;
}

}  // namespace vorn
