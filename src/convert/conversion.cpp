#include "convert/conversion.h"

#include <memory>

#include "listfile/import_stamp.h"
#include "platform/input_file.h"
#include "platform/job_output.h"
#include "platform/numbered_error.h"

namespace vorn {

void RunConversion(const Conversion& conversion, ConversionProgress& progress, Warnings& warnings,
                   WritesBehind& behind) {
  JobOutput output = conversion.output
                         ? JobOutput::Replacing(*conversion.output, *conversion.output, &behind)
                         : JobOutput::StandardOutput(&behind);
  const std::unique_ptr<EntrySink> sink =
      conversion.to->make_sink({output.file(), conversion.encoding, warnings});
  ImportStamp stamp;
  progress.Started();
  for (const Conversion::Input& input : conversion.inputs) {
    InputFile file = input.name == "-" ? InputFile::StandardInput() : InputFile::Open(input.name);
    // Reading a file while writing it would never end.
    if (file.is_regular() && output.IsFileOf(file)) {
      RaiseError(error::kFileAlreadyOpen, file.name(), "it is also where the output goes");
    }
    progress.Reading(file);
    if (input.format->make_source == nullptr) {
      RaiseError(error::kBadFileMode, file.name(),
                 "the " + std::string(input.format->name) + " is not read back");
    }
    const std::unique_ptr<EntrySource> source =
        input.format->make_source({file, stamp, conversion.encoding, warnings});
    CopyEntries(*source, *sink, progress);
    file.Close();
  }
  sink->Finish();
  progress.Confirm();
  output.Close();
  progress.Finished(output.file().name());
}

}  // namespace vorn
