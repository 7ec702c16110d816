#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vorn {

class WritesBehind;

// The colours of the console palette that the screens use, always on black.
namespace colour {
inline constexpr int kBlack = 0;
inline constexpr int kLightGrey = 7;
inline constexpr int kGrey = 8;
inline constexpr int kYellow = 14;
}  // namespace colour

// The rows of the screen's text area; the 25th row below them is never written.
inline constexpr int kTextRows = 24;

// The code page 437 centred dot, one of the progress mark's three states.
inline constexpr char kCentredDot = static_cast<char>(250);

// The text console the program reports on: a screen whose text area is rows 1 to 24, on
// which text is written at the cursor. Realised on a terminal and on a pipe or file (and in
// memory, by the tests).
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
  // The same, and a screen that is gone (a pipe whose reader has closed it) raises as a
  // write to it would: a job asks before it puts its output in place.
  virtual void ConfirmShown() { Flush(); }
  // The screen's own attributes come back. Best effort: the program is ending.
  virtual void Restore() noexcept = 0;
};

// The bytes bound for a console's file descriptor, gathered so that a screen update costs
// one system call. A failed write raises its number: the screen is the only report, so
// losing it is a failure like any other. The run's writes behind, when given, are settled
// before anything is shown.
class ScreenStream {
 public:
  explicit ScreenStream(int fd, WritesBehind* behind = nullptr) : fd_(fd), behind_(behind) {}

  int fd() const noexcept { return fd_; }
  void Append(std::string_view bytes) { pending_.append(bytes); }
  void Append(char byte) { pending_.push_back(byte); }
  void Flush();
  void FlushQuietly() noexcept;

 private:
  int fd_;
  WritesBehind* behind_;
  std::string pending_;
};

// The console when standard output is a pipe or a file: plain lines ending in LF, with no
// escape sequences, bell or progress mark. A text left unfinished on its line (such as
// "Working.") is ended when the cursor is moved away from it.
class PlainConsole : public Console {
 public:
  explicit PlainConsole(int fd, WritesBehind* behind = nullptr) : out_(fd, behind) {}

  int CursorRow() override { return 1; }
  void PlaceCursor(int row, int column) override;
  void SetColour(int, int) override {}
  void WriteText(std::string_view text) override;
  void WriteLine(std::string_view text) override;
  void Beep() override {}
  void DrawMark(int, int, char) override {}
  void Flush() override { out_.Flush(); }
  void ConfirmShown() override;
  void Restore() noexcept override { out_.FlushQuietly(); }

 private:
  ScreenStream out_;
  bool line_started_ = false;
};

// The console for standard output: a terminal (unless TERM is "dumb") with colours unless
// NO_COLOR is set and not empty, or plain lines for a pipe or a file. It settles the run's
// writes behind before it shows anything.
std::unique_ptr<Console> ConsoleForStandardOutput(WritesBehind& behind);

}  // namespace vorn
