#include "convert/conversion.h"

#include <memory>
#include <utility>

#include "listfile/import_stamp.h"
#include "platform/input_file.h"
#include "platform/job_output.h"
#include "platform/numbered_error.h"

namespace vorn {

namespace {

// The inputs after the first are opened in their turn, once what came before is written:
// one that is the output is refused before anything is, by the file its name reaches now (and
// again by the file opened, in its turn).
void RefuseTheOutputAmongTheInputs(const Conversion& conversion, const JobOutput& output) {
  if (!output.read_back_identity()) return;
  for (std::size_t i = 1; i < conversion.inputs.size(); ++i) {
    const std::string& name = conversion.inputs[i].name;
    if (InputFile::IdentityOf(name) == output.read_back_identity()) {
      RaiseError(error::kFileAlreadyOpen, name == "-" ? "standard input" : name,
                 "it is also where the output goes");
    }
  }
}

// Every input read in turn into `sink`: the format's, or the streaming stages before it.
template <typename Sink>
void ReadInputs(const Conversion& conversion, OpenedInput first, const ReadingRules& rules,
                const JobOutput& output, Sink& sink, ConversionProgress& progress) {
  std::optional<OpenedInput> opened(std::move(first));
  for (const JobInput& input : conversion.inputs) {
    if (!opened) opened.emplace(OpenInput(input, output.read_back_identity()));
    // Reading a file while writing it would never end: the first input was opened before
    // the output was.
    RefuseTheOutput(opened->file, output.read_back_identity());
    progress.Reading(opened->file);
    ReadInput(*opened, rules, sink, progress);
    opened.reset();
  }
}

}  // namespace

void RunConversion(Conversion& conversion, OpenedInput first, ConversionProgress& progress,
                   Warnings& warnings, WritesBehind& behind) {
  JobOutput output = conversion.output
                         ? JobOutput::Replacing(*conversion.output, *conversion.output, behind)
                         : JobOutput::StandardOutput(behind);
  RefuseTheOutputAmongTheInputs(conversion, output);
  Writing writing{.output = output.file(),
                  .encoding = conversion.encoding.value_or(TextEncoding::kUtf8),
                  .terminal = output.file().IsTerminal(),
                  .warnings = warnings,
                  .formula_guard = conversion.formula_guard,
                  .tell = [&progress](const std::string& line) { progress.Tell(line); },
                  .lf_line_ends = conversion.lf_line_ends,
                  .without_areas = conversion.without_areas};
  for (const std::unique_ptr<StreamingStage>& stage : conversion.streaming) stage->Shape(writing);
  std::unique_ptr<EntrySink> sink = conversion.to->make_sink(writing);
  if (conversion.curation.active()) {
    sink = std::make_unique<CuratingSink>(
        std::move(sink), output.file(), conversion.curation,
        [&progress](const std::string& line) { progress.TellOfStage(line); });
  }
  ImportStamp stamp(conversion.stamp, conversion.added_by);
  const ReadingRules rules{stamp, conversion.encoding, warnings, conversion.formula_guard};
  progress.Started();
  if (conversion.streaming.empty()) {
    ReadInputs(conversion, std::move(first), rules, output, *sink, progress);
  } else {
    StreamingStages stages(conversion.streaming, *sink);
    ReadInputs(conversion, std::move(first), rules, output, stages, progress);
    for (const std::string& line : stages.Told()) progress.TellOfStage(line);
  }
  sink->Finish();
  progress.Confirm();
  output.Close();
  progress.Finished(output.file().name());
}

}  // namespace vorn
