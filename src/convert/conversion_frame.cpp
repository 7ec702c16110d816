#include "convert/conversion_frame.h"

#include <optional>

#include "formats/list/list_format.h"
#include "formats/raw/raw_sink.h"
#include "formats/raw/raw_source.h"
#include "formats/report/report_sink.h"
#include "listfile/import_stamp.h"
#include "platform/input_file.h"
#include "platform/job_output.h"
#include "platform/local_clock.h"
#include "platform/name_resolution.h"
#include "platform/numbered_error.h"

namespace vorn {

namespace {

// What sets the three jobs' frames apart.
struct FrameParameters {
  std::size_t name_start;   // 1-based position of the file name in the command line
  std::string_view suffix;  // replaces the input name's last three characters
  // What happens when the output is the input itself: the import writes a new file that
  // replaces the input once the job is done; the exports refuse with 55.
  SameFileRule same_file;
};

constexpr FrameParameters FrameFor(Job job) {
  switch (job) {
    case Job::kExportLabelled:
      return {4, "TXT", SameFileRule::kRefuse};
    case Job::kRawImport:
      return {4, "BBS", SameFileRule::kReplace};
    case Job::kExportRaw:
      return {5, "TXT", SameFileRule::kRefuse};
  }
  return {};
}

void Convert(Job job, InputFile& input, OutputFile& output, Timestamp stamp,
             JobProgress& progress) {
  switch (job) {
    case Job::kExportLabelled: {
      OldListSource source(input);
      OldReportSink sink(output);
      CopyEntries(source, sink, progress);
      return;
    }
    case Job::kRawImport: {
      RawTextSource source(input, stamp);
      ListSink sink(output);
      CopyEntries(source, sink, progress);
      return;
    }
    case Job::kExportRaw: {
      OldListSource source(input);
      OldRawTextSink sink(output);
      CopyEntries(source, sink, progress);
      return;
    }
  }
}

}  // namespace

std::string NameFromCommandLine(std::string_view command_line, std::size_t name_start) {
  if (command_line.size() < name_start) return "";
  return std::string(command_line.substr(name_start - 1));
}

std::string BuildOutputName(std::string_view input_name, std::string_view suffix) {
  if (input_name.size() < 3) RaiseError(error::kIllegalFunctionCall);
  std::string name(input_name.substr(0, input_name.size() - 3));
  name += suffix;
  return name;
}

JobOutcome RunJob(Job job, std::string_view command_line, JobProgress& progress,
                  WritesBehind& behind) {
  const FrameParameters frame = FrameFor(job);
  // The import's stamp comes first: a clock past what the format can hold stops the job
  // before anything is opened.
  const Timestamp stamp = job == Job::kRawImport ? StampFromClock(ReadLocalClock()) : 0;

  const std::string name = NameFromCommandLine(command_line, frame.name_start);
  const std::optional<std::string> input_path = FindExistingEntry(name);
  if (!input_path) return JobOutcome::kInputMissing;
  const std::string output_name = BuildOutputName(name, frame.suffix);
  // A pattern passes the existence test but names no one file to open.
  if (HasWildcard(name)) RaiseError(error::kBadFileName, name);

  InputFile input = InputFile::Open(*input_path, name);
  JobOutput output = JobOutput::ForInput(input, ResolveOutputPath(output_name), frame.same_file,
                                         output_name, behind);
  progress.Started();
  Convert(job, input, output.file(), stamp, progress);
  progress.Confirm();
  input.Close();
  output.Close();
  progress.Finished(output_name);
  return JobOutcome::kCompleted;
}

}  // namespace vorn
