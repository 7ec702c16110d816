#pragma once

#include <cstdint>
#include <string>

#include "platform/console.h"

namespace vorn {

// The console on a terminal, driven by ANSI sequences. The program never asks the terminal
// where its cursor is (a reply could be left behind in the shell's input): it starts as if
// on the last row of the text area, keeps track of the cursor itself and moves it only
// relative to where it is, so that everything goes at the cursor, on fresh rows.
//
// Text it is given never controls the terminal: a control character in it (a file name
// can hold any byte but "/" and NUL) is shown as "?", as ls shows it.
//
// When the program was stopped (Ctrl-Z) and is continued, the shell has written lines of its
// own meanwhile: the console writes its current line again on the fresh line the shell
// left, in its colours, before anything else; in the background it draws no mark.
class TerminalConsole : public Console {
 public:
  struct Options {
    bool colour = true;  // false: the same text without colour sequences (NO_COLOR)
    bool utf8 = true;    // a UTF-8 locale: the centred dot and the C1 controls are characters
    int rows = 0;        // the terminal's height, 0 when it does not say
    // Milliseconds on a steady clock; the progress mark is redrawn at most every
    // kMarkInterval of them.
    std::int64_t (*milliseconds)() = nullptr;
    // Whether the program is in the terminal's foreground.
    bool (*in_foreground)() = nullptr;
    // The run's writes behind, settled before anything is shown.
    WritesBehind* behind = nullptr;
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
  // After a stop and continue: the current line again, where the shell left the cursor.
  void CatchUpAfterResume();
  // `text` with every control character as "?".
  std::string Shown(std::string_view text) const;

  ScreenStream out_;
  Options options_;
  int row_;
  int column_ = 1;
  bool coloured_ = false;        // colours were set: the terminal's own must come back
  std::string colour_sequence_;  // the colours in force, "" for the terminal's own
  std::string line_;             // what stands on the current row from column 1
  bool in_background_ = false;
  bool mark_pending_ = false;
  int mark_row_ = 0;
  int mark_column_ = 0;
  char mark_ = 0;
  std::int64_t last_mark_time_;
};

}  // namespace vorn
