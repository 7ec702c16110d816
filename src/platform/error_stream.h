#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console.h"

namespace vorn {

// Standard error for the command line that reports in words: its messages, and, when it is
// a terminal and progress is wanted, one line of progress below them, drawn at most ten
// times a second once a job has run for a second, and erased before any message and at
// the end. (A terminal is told from a pipe as by isatty, and TERM=dumb is a pipe.) On a
// terminal, control characters (a file's name may hold them) are shown as "?".
class ErrorStream {
 public:
  // `behind`: the run's writes behind, settled before anything is shown.
  ErrorStream(bool progress_wanted, WritesBehind& behind);

  // A line of its own; a failure raises its number.
  void Print(std::string_view line);
  // The same when the run is ending and nothing can be reported any more.
  void PrintQuietly(std::string_view line) noexcept;

  // Whether progress is shown at all: it is wanted, on a terminal.
  bool ShowsProgress() const noexcept { return progress_; }
  // Whether progress may be drawn now: it is shown, the job has run for a second, and a
  // tenth of a second has passed since it was last drawn.
  bool ProgressDue();
  void ShowProgress(std::string_view text);
  void ClearProgress();
  void ClearProgressQuietly() noexcept;
  // Milliseconds since the stream was made.
  std::int64_t Elapsed() const;

 private:
  void AppendLine(std::string_view line);

  WritesBehind& behind_;
  ScreenStream out_;
  bool terminal_;
  bool progress_;
  bool progress_shown_ = false;
  std::int64_t start_;
  std::int64_t last_drawn_;
};

// Whether standard output is a terminal (where a binary list is not written).
bool StandardOutputIsTerminal();

}  // namespace vorn
