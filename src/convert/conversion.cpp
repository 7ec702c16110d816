#include "convert/conversion.h"

#include <array>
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

// The file of the doubles dropped is never an input, whose entries it would replace, nor the
// output: refused before anything is written, by the file its name reaches now.
void RefuseAmongTheInputs(const Conversion& conversion, const std::optional<OpenedInput>& first,
                          const std::string& name) {
  const std::optional<FileIdentity> identity = InputFile::IdentityOf(name);
  const bool is_output =
      conversion.output ? *conversion.output == name ||
                              (identity && InputFile::IdentityOf(*conversion.output) == identity)
                        : identity && identity == StandardOutputReadBack();
  if (is_output) RaiseError(error::kFileAlreadyOpen, name, "it is also where the output goes");
  if (!identity) return;
  for (std::size_t i = 0; i < conversion.inputs.size(); ++i) {
    const bool same = i == 0 && first
                          ? first->file.identity() == *identity
                          : conversion.inputs[i].name != "-" &&
                                InputFile::IdentityOf(conversion.inputs[i].name) == identity;
    if (same) RaiseError(error::kFileAlreadyOpen, name, "it is one of the inputs");
  }
}

// The warnings of the reading, but for the losses a stage tells of in its own words.
class SilencedWarnings final : public Warnings {
 public:
  SilencedWarnings(Warnings& next, const StreamingStages& stages) : next_(next) {
    for (std::size_t i = 0; i < kLossKindCount; ++i) silenced_[i] = stages.Silence(Loss(i));
  }
  void Warn(Loss loss, std::string_view subject, std::uint64_t entry, std::string_view field,
            std::string_view detail) override {
    if (!silenced_[static_cast<std::size_t>(loss)]) next_.Warn(loss, subject, entry, field, detail);
  }

 private:
  Warnings& next_;
  std::array<bool, kLossKindCount> silenced_{};
};

// The sink an input is read into with keep_going: it counts the entries handed to it, and
// knows whether a failure came from it (or from what it writes into), which ends the run,
// or from the reading, which passes the input over.
template <typename Sink>
class WatchedSink {
 public:
  explicit WatchedSink(Sink& sink) : sink_(sink) {}
  // An input is about to be opened, or read.
  void Expect() noexcept { entries_ = 0; }
  void BeginInput(const std::string& name, bool stamped, bool standard_input) {
    Call([&] { sink_.BeginInput(name, stamped, standard_input); });
  }
  // What was read of an input that fails stays, whatever its file holds by the end: its
  // entries are kept as they came, never read there again.
  void InputIsRereadable(const InputFile*) {
    Call([&] { sink_.InputIsRereadable(nullptr); });
  }
  void Write(const ListRecord& entry) {
    ++entries_;
    Call([&] { sink_.Write(entry); });
  }
  void Flush() {
    Call([&] { sink_.Flush(); });
  }
  bool failed() const noexcept { return inside_; }
  std::uint64_t entries() const noexcept { return entries_; }

 private:
  // A failure raised inside leaves `inside_` set.
  template <typename Work>
  void Call(const Work& work) {
    inside_ = true;
    work();
    inside_ = false;
  }
  Sink& sink_;
  bool inside_ = false;
  std::uint64_t entries_ = 0;
};

// Whether `failure`, raised while an input was read into `sink`, is the input's alone: not
// the output's, nor of the sink, nor an input that is where the output goes.
template <typename Sink>
bool IsTheInputs(const NumberedError& failure, const WatchedSink<Sink>& sink, JobOutput& output) {
  return !sink.failed() && !output.file().failed() && failure.number() != error::kFileAlreadyOpen;
}

// Every input read in turn into `sink`: the format's, or the streaming stages before it.
// Gives the number of the first input passed over (keep_going), or 0.
template <typename Sink>
int ReadInputs(const Conversion& conversion, std::optional<OpenedInput> first,
               const ReadingRules& rules, JobOutput& output, Sink& sink,
               ConversionProgress& progress) {
  std::optional<OpenedInput> opened(std::move(first));
  int failed = 0;
  WatchedSink<Sink> watched(sink);
  for (const JobInput& input : conversion.inputs) {
    if (!conversion.keep_going) {
      if (!opened) opened.emplace(OpenInput(input, output.read_back_identity()));
      // Reading a file while writing it would never end: the first input was opened before
      // the output was.
      RefuseTheOutput(opened->file, output.read_back_identity());
      progress.Reading(opened->file);
      ReadInput(*opened, rules, sink, progress);
      opened.reset();
      continue;
    }
    watched.Expect();
    try {
      if (!opened) opened.emplace(OpenInput(input, output.read_back_identity()));
      RefuseTheOutput(opened->file, output.read_back_identity());
      progress.Reading(opened->file);
      ReadInput(*opened, rules, watched, progress);
      opened.reset();
    } catch (const NumberedError& failure) {
      opened.reset();
      if (!IsTheInputs(failure, watched, output)) throw;
      if (failed == 0) failed = failure.number();
      progress.PassedOver(failure, watched.entries());
    }
  }
  return failed;
}

}  // namespace

std::optional<OpenedInput> OpenFirstInput(Conversion& conversion,
                                          const std::optional<FileIdentity>& output,
                                          ConversionProgress& progress, int& failed) {
  while (!conversion.inputs.empty()) {
    if (!conversion.keep_going) return OpenInput(conversion.inputs.front(), output);
    try {
      return OpenInput(conversion.inputs.front(), output);
    } catch (const NumberedError& failure) {
      if (failure.number() == error::kFileAlreadyOpen) throw;
      if (failed == 0) failed = failure.number();
      progress.PassedOver(failure, 0);
      conversion.inputs.erase(conversion.inputs.begin());
    }
  }
  return std::nullopt;
}

int RunConversion(Conversion& conversion, std::optional<OpenedInput> first,
                  ConversionProgress& progress, Warnings& warnings, WritesBehind& behind,
                  int failed) {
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
  std::optional<JobOutput> doubles;
  if (conversion.curation.doubles_file) {
    const std::string& name = *conversion.curation.doubles_file;
    RefuseAmongTheInputs(conversion, first, name);
    doubles.emplace(JobOutput::Replacing(name, name, behind));
  }
  if (conversion.curation.active()) {
    sink = std::make_unique<CuratingSink>(
        std::move(sink), output.file(), conversion.curation,
        [&progress](const std::string& line) { progress.TellOfStage(line); },
        doubles ? &doubles->file() : nullptr);
  }
  ImportStamp stamp(conversion.stamp, conversion.added_by);
  progress.Started();
  int passed_over = 0;
  if (conversion.streaming.empty()) {
    const ReadingRules rules{stamp, conversion.encoding, warnings, conversion.formula_guard};
    passed_over = ReadInputs(conversion, std::move(first), rules, output, *sink, progress);
  } else {
    StreamingStages stages(conversion.streaming, *sink);
    SilencedWarnings reading_warnings(warnings, stages);
    const ReadingRules rules{stamp, conversion.encoding, reading_warnings,
                             conversion.formula_guard};
    passed_over = ReadInputs(conversion, std::move(first), rules, output, stages, progress);
    for (const std::string& line : stages.Told()) progress.TellOfStage(line);
  }
  sink->Finish();
  progress.Confirm();
  if (doubles) doubles->Close();
  output.Close();
  progress.Finished(output.file().name());
  return failed != 0 ? failed : passed_over;
}

}  // namespace vorn
