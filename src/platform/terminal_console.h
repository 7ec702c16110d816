#pragma once

#include <cstdint>

#include "platform/console.h"

namespace vorn {

// The console on a terminal, driven by ANSI sequences. The program never asks the terminal
// where its cursor is (a reply could be left behind in the shell's input): it starts as if
// on the last row of the text area, keeps track of the cursor itself and moves it only
// relative to where it is, so that everything goes at the cursor, on fresh rows.
class TerminalConsole : public Console {
 public:
  struct Options {
    bool colour = true;  // false: the same text without colour sequences (NO_COLOR)
    bool utf8 = true;    // how the code page 437 centred dot (250) is shown
    // Milliseconds on a steady clock; the progress mark is redrawn at most every
    // kMarkInterval of them.
    std::int64_t (*milliseconds)() = nullptr;
  };
  static constexpr std::int64_t kMarkInterval = 50;

  TerminalConsole(int fd, Options options);

  int CursorRow() override { return row_; }
  void PlaceCursor(int row, int column) override;
  void SetColour(int foreground, int background) override;
  void WriteText(std::string_view text) override;
  void WriteLine(std::string_view text) override;
  void Beep() override;
  void DrawMark(int row, int column, char mark) override;
  void Flush() override;
  void Restore() noexcept override;

 private:
  void ShowPendingMark();
  void MoveCursor(int row, int column);

  ScreenStream out_;
  Options options_;
  int row_;
  int column_ = 1;
  bool coloured_ = false;
  bool mark_pending_ = false;
  int mark_row_ = 0;
  int mark_column_ = 0;
  char mark_ = 0;
  std::int64_t last_mark_time_;
};

}  // namespace vorn
