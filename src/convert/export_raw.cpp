/*
 * Exports a list as raw text, reading each entry into the program's entry buffer and writing its
 * six character areas from there.
 */
#include "convert/export_raw.h"

#include "convert/export_frame.h"
#include "convert/raw_text.h"
#include "listfile/list_file.h"

namespace vorn {

JobOutcome ExportRaw(ProgramState& program) {
  return RunExport(program, kRawExportFrame,
                   [](InputFile& list, OutputFile& text, ListRecord& entry) {
                     ReadEntry(list, entry);
                     WriteRawGroup(text, entry);
                   });
}

}  // namespace vorn
