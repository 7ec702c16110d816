#include "convert/conversion.h"

#include <memory>
#include <utility>

#include "listfile/import_stamp.h"
#include "platform/input_file.h"
#include "platform/job_output.h"
#include "platform/numbered_error.h"

namespace vorn {

bool IsTheOutput(const InputFile& input, const std::optional<FileIdentity>& output) noexcept {
  return output && *output == input.identity();
}

InputFile OpenInputFile(const Conversion::Input& input) {
  if (input.name == "-") return InputFile::StandardInput();
  InputFile file = InputFile::Open(input.name);
  // What was read of a file that changed meanwhile is no version of it.
  file.RefuseChangeWhileRead();
  return file;
}

OpenedInput OpenInput(const Conversion::Input& input, const std::optional<FileIdentity>& output) {
  InputFile file = OpenInputFile(input);
  if (IsTheOutput(file, output)) {
    RaiseError(error::kFileAlreadyOpen, file.name(), "it is also where the output goes");
  }
  const InputFormat format = DecideFormat(input.ordered, input.name, file);
  return {std::move(file), format};
}

void TellIfEmpty(const OpenedInput& input, Warnings& warnings) {
  if (input.format.empty || input.file.consumed() == 0) {
    warnings.Warn(Loss::kEmptyInput, input.file.name(), 0, "", "it is empty: it holds no entry");
  }
}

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

}  // namespace

void RunConversion(const Conversion& conversion, OpenedInput first, ConversionProgress& progress,
                   Warnings& warnings, WritesBehind& behind) {
  JobOutput output = conversion.output
                         ? JobOutput::Replacing(*conversion.output, *conversion.output, behind)
                         : JobOutput::StandardOutput(behind);
  RefuseTheOutputAmongTheInputs(conversion, output);
  std::unique_ptr<EntrySink> sink = conversion.to->make_sink(
      {.output = output.file(),
       .encoding = conversion.encoding.value_or(TextEncoding::kUtf8),
       .terminal = output.file().IsTerminal(),
       .warnings = warnings,
       .formula_guard = conversion.formula_guard,
       .tell = [&progress](const std::string& line) { progress.Tell(line); }});
  if (conversion.curation.active()) {
    sink = std::make_unique<CuratingSink>(
        std::move(sink), output.file(), conversion.curation,
        [&progress](const std::string& line) { progress.Tell(line); });
  }
  ImportStamp stamp(conversion.stamp, conversion.added_by);
  progress.Started();
  std::optional<OpenedInput> opened(std::move(first));
  for (std::size_t i = 0; i < conversion.inputs.size(); ++i) {
    if (!opened) opened.emplace(OpenInput(conversion.inputs[i], output.read_back_identity()));
    InputFile& file = opened->file;
    // Reading a file while writing it would never end.
    if (output.IsReadBackBy(file)) {
      RaiseError(error::kFileAlreadyOpen, file.name(), "it is also where the output goes");
    }
    progress.Reading(file);
    const std::unique_ptr<EntrySource> source = MakeSource(
        opened->format, {file, stamp, conversion.encoding, warnings, conversion.formula_guard});
    sink->BeginInput(file.name(), source->StampsEveryEntry());
    sink->InputIsRereadable(opened->format.format->entries_are_bytes ? &file : nullptr);
    CopyEntries(*source, *sink, progress);
    TellIfEmpty(*opened, warnings);
    file.Close();
    opened.reset();
  }
  sink->Finish();
  progress.Confirm();
  output.Close();
  progress.Finished(output.file().name());
}

}  // namespace vorn
