#pragma once

#include <string_view>

namespace vorn {

// The text console the program reports on: a screen whose text area is rows 1 to 24, on
// which text is written at the cursor. Realised on a terminal, on a pipe or file, and in
// memory for the tests.
class Console {
 public:
  virtual ~Console() = default;

  // The cursor's 1-based row in the text area.
  virtual int CursorRow() = 0;
  virtual void PlaceCursor(int row, int column) = 0;
  // Colours 0 to 15 of the console palette, for the text written afterwards.
  virtual void SetColour(int foreground, int background) = 0;
  virtual void WriteText(std::string_view text) = 0;
  // The text, then the cursor to column 1 of the next row (scrolling at the bottom).
  virtual void WriteLine(std::string_view text) = 0;
  virtual void Beep() = 0;
  // The progress mark: one byte of code page 437 put at (row, column). It changes once per
  // entry, so a console may show only the latest one at a bounded rate, provided the
  // latest is on the screen before anything else is written.
  virtual void DrawMark(int row, int column, char mark) = 0;

  // Everything written so far reaches the screen; a failure raises its number.
  virtual void Flush() = 0;
  // The screen's own attributes come back. Best effort: the program is ending.
  virtual void Restore() noexcept = 0;
};

}  // namespace vorn
