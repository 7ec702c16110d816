#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "listfile/entry_stream.h"
#include "platform/numbered_error.h"

namespace vorn {

// What a job shows while it runs. The old screen shows "Working." with a turning mark and
// then a completion line; another front end may show something else, or nothing.
class JobProgress {
 public:
  virtual ~JobProgress() = default;

  // Both files are open and the loop is about to begin.
  virtual void Started() = 0;
  // The start of every pass of the loop, before its entry is read.
  virtual void Step() = 0;
  // Before the output is put in place: what was shown has reached the screen, and the
  // screen is still there.
  virtual void Confirm() = 0;
  // The job is done and both files are closed.
  virtual void Finished(std::string_view output_name) = 0;
};

// The loop every job shares: each pass shows progress, reads one whole entry from the
// source and hands it to the sink. An input that ends inside an entry raises 62, after the
// whole entries before it have been written, so that their failure is the one reported.
// (A template, so that a job that knows its source and sink calls them directly.)
template <typename Source, typename Sink>
void CopyEntries(Source& source, Sink& sink, JobProgress& progress) {
  while (source.HasNext()) {
    progress.Step();
    const ListRecord* entry = source.Next();
    if (entry == nullptr) {
      sink.Flush();
      RaiseError(error::kInputPastEnd, source.name(), source.WhereInputEnded());
    }
    sink.Write(*entry);
  }
}

// The three jobs of the old command line.
enum class Job {
  kExportLabelled,  // /T:
  kRawImport,       // /B:
  kExportRaw,       // /RT:
};

// How a job ended, when it did not end with a raised error.
enum class JobOutcome { kCompleted, kInputMissing };

// The frame of the old jobs: the name from the command line, the existence test, the
// output name, the input then the output opened, the loop, both files closed, the
// completion line. Gives kInputMissing, with nothing opened, when the input does not exist.
JobOutcome RunJob(Job job, std::string_view command_line, JobProgress& progress);

// Everything after the switch, blanks included; `name_start` is 1-based.
std::string NameFromCommandLine(std::string_view command_line, std::size_t name_start);

// The input name less its last three characters, then `suffix`; raises 5 for a name of
// fewer than three characters.
std::string BuildOutputName(std::string_view input_name, std::string_view suffix);

}  // namespace vorn
