/*
 * Compares, byte for byte, what the two consoles send to a file descriptor, using a temporary file
 * in place of a screen. The terminal console is expected to emit escape sequences, limit how often
 * it redraws its mark and replace control characters; the plain one writes bare lines. Time comes
 * from a counter that the tests move by hand, so the limit on redrawing does not depend on the
 * speed of the machine.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"
#include "platform/numbered_error.h"
#include "platform/terminal_console.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

// Captures what a console writes to its file descriptor.
class CapturedOutput {
 public:
  // Relies on `dir_` being declared before `fd_`: members are built in that order, and the file
  // needs its directory.
  CapturedOutput() : fd_(::open((dir_ / "screen").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600)) {}
  ~CapturedOutput() { ::close(fd_); }
  int fd() const { return fd_; }
  // Reads the file by its path, so text still held back in a console is not seen; that is why
  // several tests flush first.
  std::string Bytes() const { return testing::ReadFile(dir_ / "screen"); }

 private:
  testing::TempDir dir_;
  int fd_;
};

// Shared by the tests of this file and never reset, so a test either sets it or moves it on from
// where it stands.
std::int64_t fake_now = 0;
std::int64_t FakeMilliseconds() { return fake_now; }

TerminalConsole::Options TestOptions(bool colour = true, bool utf8 = true) {
  TerminalConsole::Options options;
  options.colour = colour;
  options.utf8 = utf8;
  options.milliseconds = FakeMilliseconds;
  return options;
}

TEST(TerminalConsole, MovesOnlyRelativeToWhereItStarted) {
  CapturedOutput out;
  TerminalConsole console(out.fd(), TestOptions());
  EXPECT_EQ(console.CursorRow(), 24);  // taken as the last row: rows below are fresh
  console.WriteLine(" ");
  console.WriteLine(" ");
  console.WriteLine(" ");
  // Three line ends on the last row leave the cursor on row 24, so reaching 21 takes a move of
  // three up. The column is already 1 and needs no sequence; the next move stays on the row and
  // sends only a column.
  console.PlaceCursor(21, 1);
  console.WriteText("Working.");
  console.PlaceCursor(21, 10);
  console.Flush();
  EXPECT_EQ(out.Bytes(), " \r\n \r\n \r\n\x1b[3AWorking.\x1b[10G");
}

TEST(TerminalConsole, SetsColoursAsSgrAndRestoresAtTheEnd) {
  CapturedOutput out;
  TerminalConsole console(out.fd(), TestOptions());
  // The old palette and SGR number red and blue the other way round: 14 is bright 6, binary 110,
  // which becomes 3, binary 011, and so 93. Colour 8 is bright black, 90.
  console.SetColour(14, 0);
  console.WriteText("H");
  console.SetColour(8, 0);
  console.WriteText("/");
  console.SetColour(7, 0);
  console.Beep();
  console.Restore();
  EXPECT_EQ(out.Bytes(), "\x1b[93;40mH\x1b[90;40m/\x1b[37;40m\a\x1b[0m");
}

TEST(TerminalConsole, WithoutColourWritesTheSameText) {
  CapturedOutput out;
  TerminalConsole console(out.fd(), TestOptions(false));
  console.SetColour(14, 0);
  console.WriteLine("Harlavin");
  // With colour off, not even the closing reset is written.
  console.Restore();
  EXPECT_EQ(out.Bytes(), "Harlavin\r\n");
}

TEST(TerminalConsole, DrawsTheMarkAtABoundedRateButAlwaysItsLatestState) {
  CapturedOutput out;
  TerminalConsole console(out.fd(), TestOptions());
  fake_now = 1000;
  console.WriteText("Working.");
  const char marks[] = {static_cast<char>(250), '+', '*', static_cast<char>(250)};
  // The clock stands still here, so the later marks are held back, each replacing the one before.
  for (const char mark : marks) console.DrawMark(24, 10, mark);  // within one interval
  EXPECT_EQ(out.Bytes(), "Working.\x1b[10G\xc2\xb7");            // only the first is shown
  fake_now += TerminalConsole::kMarkInterval;
  // The interval has passed, so this mark is drawn at once and the held dot is never shown.
  console.DrawMark(24, 10, '+');
  EXPECT_EQ(out.Bytes(), "Working.\x1b[10G\xc2\xb7\x1b[10G+");
  console.DrawMark(24, 10, '*');  // pending: shown before anything else
  // A held mark has to go out first, as the line end moves the cursor off its row.
  console.WriteLine("");
  EXPECT_EQ(out.Bytes(), "Working.\x1b[10G\xc2\xb7\x1b[10G+\x1b[10G*\r\n");
}

TEST(TerminalConsole, ShowsTheCentredDotAsTheByteOutsideUtf8) {
  CapturedOutput out;
  TerminalConsole console(out.fd(), TestOptions(true, false));
  fake_now += 1000;
  console.DrawMark(24, 10, static_cast<char>(250));
  EXPECT_EQ(out.Bytes(), "\x1b[10G\xfa");
}

TEST(TerminalConsole, ShowsTheControlCharactersOfATextAsQuestionMarks) {
  struct Case {
    bool utf8;
    std::string text;
    std::string shown;
  };
  // Each control character becomes one "?", so the rest of an escape sequence stays as harmless
  // text. In UTF-8 a C1 control is two bytes but still one "?"; outside it the same bytes are
  // ordinary characters and are kept.
  const Case cases[] = {
      {true, "\x1b]0;X\a\x1b[2J x.TXT", "?]0;X??[2J x.TXT"},
      {true, std::string("A\0B\x7f\tC", 6), "A?B??C"},
      {true,
       "\xc2\x9b"
       "1m\xc3\xa9\xc2\xa0",
       "?1m\xc3\xa9\xc2\xa0"},                       // C1 CSI; é and NBSP stay
      {false, "\xc2\x9b\xfa\x1b", "\xc2\x9b\xfa?"},  // outside UTF-8 only C0 and DEL
  };
  for (const Case& c : cases) {
    CapturedOutput out;
    TerminalConsole console(out.fd(), TestOptions(true, c.utf8));
    console.WriteText(c.text);
    console.Flush();
    EXPECT_EQ(out.Bytes(), c.shown) << c.shown;
  }
}

TEST(TerminalConsole, ATerminalTooLowToMoveBackUpStartsAtItsTop) {
  // Going from row 24 back to 21 needs four rows, which is where the start changes. A height of 0
  // is treated like a tall terminal.
  for (const auto& [rows, start_row] : {std::pair{0, 24}, {1, 1}, {3, 1}, {4, 24}, {25, 24}}) {
    CapturedOutput out;
    TerminalConsole::Options options = TestOptions();
    options.rows = rows;
    TerminalConsole console(out.fd(), options);
    EXPECT_EQ(console.CursorRow(), start_row) << rows << " rows";
  }
}

TEST(PlainConsole, WritesPlainLinesAndNoMark) {
  CapturedOutput out;
  PlainConsole console(out.fd());
  EXPECT_EQ(console.CursorRow(), 1);
  console.PlaceCursor(1, 1);
  console.WriteLine("");
  console.SetColour(14, 0);
  console.WriteText("H");
  console.WriteLine("arlavin");
  console.WriteText("Working.");
  // Leaves no trace in the expected bytes, and the move after it shows only as one line end behind
  // "Working.".
  console.DrawMark(4, 10, '*');
  console.PlaceCursor(4, 1);
  console.WriteText("LIST.TXT");
  console.WriteLine(" created...");
  console.WriteText("Working.");
  console.WriteLine("");  // the trap ends the line
  console.Beep();
  console.WriteLine("Disk Full.");
  console.WriteLine("\x1b]0;NAME\a");  // off a terminal, the bytes stay as they are
  console.Flush();
  EXPECT_EQ(out.Bytes(),
            "\nHarlavin\nWorking.\nLIST.TXT created...\nWorking.\nDisk Full.\n\x1b]0;NAME\a\n");
}

TEST(Consoles, AScreenThatCannotBeWrittenRaisesItsNumber) {
  // A Linux device that fails every write for lack of space.
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  PlainConsole console(full);
  try {
    console.WriteLine("Harlavin");
    // Reached if WriteLine returns normally, so the failure must be raised by the line itself and
    // not wait for a flush.
    ADD_FAILURE() << "no failure raised";
  } catch (const NumberedError& failure) {
    EXPECT_EQ(failure.number(), error::kDiskFull);
  }
  ::close(full);
}

}  // namespace
}  // namespace vorn
