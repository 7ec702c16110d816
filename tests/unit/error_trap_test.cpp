/*
 * Checks how an error number becomes a message and how the trap shows it on a screen. The
 * ErrorText tests go through the table and numbers outside it; the ErrorTrap tests set up a
 * screen, call the trap once and look at its result, and mostly also at the rows and beeps it
 * left. Number 52 brings up the usage text and a result of 0, while the other numbers tried come
 * back unchanged, even when the screen itself fails.
 */
#include "app/error_trap.h"

#include <gtest/gtest.h>

#include <string>

#include "support/screen_buffer.h"

namespace vorn {
namespace {

std::string Trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  // For a row of blanks find_last_not_of gives npos, and adding 1 wraps it to 0, so the whole row
  // is erased and the result is empty.
  return row;
}

TEST(ErrorText, GivesEveryMessageOfTheTable) {
  const std::pair<ErrorNumber, const char*> table[] = {
      {3, "Return with out GOSUB."},
      {4, "Out of Data."},
      {5, "Illegal Function Call."},
      {6, "Math Overflow."},
      {7, "Out of Memory."},
      {9, "Subscript out of range."},
      {11, "Division by Zero."},
      {14, "Out of String Space."},
      {16, "String Formula Too Complex."},
      {19, "No RESUME."},
      {20, "RESUME without error."},
      {24, "Device TimeOut."},
      {25, "Device Fault."},
      {27, "Out of Paper."},
      {39, "Case Else Expected."},
      {40, "Variable Required."},
      {50, "Field OverFlow."},
      {51, "Internal Error."},
      {53, "File Not Found."},
      {54, "Bad File Mode."},
      {55, "File Already Open."},
      {56, "Field Statement Active."},
      {57, "Device I/O Error."},
      {58, "File Already exists."},
      {59, "Bad Record Length."},
      {61, "Disk Full."},
      {62, "Input past end of file."},
      {63, "Bad Record Number."},
      {64, "Bad File Name."},
      {67, "Too many files."},
      {68, "Device Unavailable."},
      {69, "Communications Buffer OverFlow."},
      {70, "Permission Denied."},
      {71, "Disk or Drive Not Ready."},
      {72, "Disk Media Error. (Bad Disk!)"},
      {75, "Path/File access error."},
      {76, "Path not Found."},
  };
  for (const auto& [number, text] : table) EXPECT_EQ(ErrorText(number), text) << number;
}

TEST(ErrorText, NumbersWithoutAMessageAreUnknown) {
  EXPECT_EQ(ErrorText(13), "Unknown Error # 13");
  EXPECT_EQ(ErrorText(2), "Unknown Error # 2");
  EXPECT_EQ(ErrorText(52), "Unknown Error # 52");
  EXPECT_EQ(ErrorText(255), "Unknown Error # 255");
  EXPECT_EQ(ErrorText(0), "Unknown Error # 0");
  // The number keeps a position for its sign: a blank for 0 and above, the minus below, hence "#
  // 13" but "#-4".
  EXPECT_EQ(ErrorText(-4), "Unknown Error #-4");
}

// A job's progress row as the trap finds it: "Working." and a mark, cursor behind it.
void ShowJobInProgress(ScreenBuffer& screen) {
  screen.PlaceCursor(4, 1);
  screen.WriteText("Working.");
  // The text fills columns 1 to 8, so with the mark in column 10 a blank stays between them; 250
  // is the \xfa looked for in the row's text.
  screen.DrawMark(4, 10, static_cast<char>(250));
}

TEST(ErrorTrap, ReportsOnAFreshRowAndEndsWithTheNumber) {
  ScreenBuffer screen;
  ShowJobInProgress(screen);
  EXPECT_EQ(ErrorTrap(screen, 53), 53);
  EXPECT_EQ(Trimmed(screen.RowText(4)), "Working. \xfa");
  EXPECT_EQ(Trimmed(screen.RowText(5)), "File Not Found.");
  EXPECT_EQ(Trimmed(screen.RowText(6)), "");
  // An empty row 6 follows the message on row 5, which leaves the cursor on row 7.
  EXPECT_EQ(screen.cursor_row(), 7);
  EXPECT_EQ(screen.beeps(), 1);
  EXPECT_EQ(screen.CellAt(5, 1).foreground, 7);
}

TEST(ErrorTrap, LeavesABlankRowWhenTheCursorStoodAtColumnOne) {
  ScreenBuffer screen;
  EXPECT_EQ(ErrorTrap(screen, 13), 13);
  // The trap ends the current row even when nothing stands on it, so from row 1 the message lands
  // on row 2.
  EXPECT_EQ(Trimmed(screen.RowText(1)), "");
  EXPECT_EQ(Trimmed(screen.RowText(2)), "Unknown Error # 13");
  EXPECT_EQ(Trimmed(screen.RowText(3)), "");
}

TEST(ErrorTrap, AnswersFiftyTwoWithTheUsageScreen) {
  ScreenBuffer screen;
  ShowJobInProgress(screen);
  EXPECT_EQ(ErrorTrap(screen, 52), 0);
  EXPECT_EQ(screen.beeps(), 1);
  // The usage text starts one row lower than a message would, on row 6 instead of row 5.
  EXPECT_EQ(Trimmed(screen.RowText(5)), "");
  EXPECT_EQ(Trimmed(screen.RowText(6)), "The proper command line for VORN is as follows;");
}

// A screen that fails like a full disk: the trap must still end, with the first number.
class FailingScreen : public ScreenBuffer {
 public:
  void WriteLine(std::string_view) override { RaiseError(error::kDiskFull); }
  void Flush() override { RaiseError(error::kDiskFull); }
};

TEST(ErrorTrap, AFailureWhileReportingIsNotTrappedAgain) {
  FailingScreen screen;
  // A trap that reported the screen's failure as well would meet the same failure again in that
  // report, so it has to give up after the first and still hand back 75.
  EXPECT_EQ(ErrorTrap(screen, 75), 75);
}

}  // namespace
}  // namespace vorn
