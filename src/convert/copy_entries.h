#pragma once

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

// What a job shows that shows nothing while it reads (--check, --diff): its findings come
// when the reading is done.
class NoProgress final : public JobProgress {
 public:
  void Started() override {}
  void Step() override {}
  void Confirm() override {}
  void Finished(std::string_view) override {}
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

}  // namespace vorn
