#pragma once

#include <string_view>

#include "convert/conversion_frame.h"
#include "platform/console.h"

namespace vorn {

using ExitCode = int;
inline constexpr ExitCode kNormalEnd = 0;

// Notes where the banner goes (the cursor's row), making room for it and the progress row
// below the cursor when they would not fit in the text area; gives that row.
int PrepareScreenRow(Console& screen);

// The blank line, the program's name in its colours, and another blank line.
void ShowBanner(Console& screen);

// Both screens end the program normally.
ExitCode ShowUsage(Console& screen);
ExitCode ShowVersion(Console& screen);

// The mark that follows `mark` in the turn "*", centred dot, "+"; any other mark starts
// the turn again at "*".
constexpr char NextSpinner(char mark) {
  switch (mark) {
    case '*':
      return kCentredDot;
    case kCentredDot:
      return '+';
    default:
      return '*';
  }
}

// A job's progress on the old screen, on the row below the banner: "Working.", the mark
// turned once per entry in column 10, then the output name and " created..." over both.
class ProgressLine final : public JobProgress {
 public:
  ProgressLine(Console& screen, int screen_row);

  void Started() override;
  void Step() override {
    spinner_ = NextSpinner(spinner_);
    screen_.DrawMark(row_, kColumn, spinner_);
  }
  void Confirm() override { screen_.ConfirmShown(); }
  void Finished(std::string_view output_name) override;

  char spinner() const noexcept { return spinner_; }

 private:
  static constexpr int kColumn = 10;

  Console& screen_;
  int row_;
  char spinner_ = '*';
};

}  // namespace vorn
