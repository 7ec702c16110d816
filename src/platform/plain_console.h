#pragma once

#include "platform/console.h"
#include "platform/screen_stream.h"

namespace vorn {

// The console when standard output is a pipe or a file: plain lines ending in LF, with no
// escape sequences, bell or progress mark. A text left unfinished on its line (such as
// "Working.") is ended when the cursor is moved away from it.
class PlainConsole : public Console {
 public:
  explicit PlainConsole(int fd) : out_(fd) {}

  int CursorRow() override { return 1; }
  void PlaceCursor(int row, int column) override;
  void SetColour(int, int) override {}
  void WriteText(std::string_view text) override;
  void WriteLine(std::string_view text) override;
  void Beep() override {}
  void DrawMark(int, int, char) override {}
  void Flush() override { out_.Flush(); }
  void Restore() noexcept override { out_.FlushQuietly(); }

 private:
  ScreenStream out_;
  bool line_started_ = false;
};

}  // namespace vorn
