/*
 * Draws the program's screens on a ScreenBuffer and compares the text, colours and cursor they
 * leave. The command line tests run the whole program through RunOn, while the others call
 * ShowBanner and PrepareScreenRow directly. Where both are called, PrepareScreenRow comes first:
 * it makes room and returns the row of the blank line above the banner. Rows and columns count
 * from 1, and rows are mostly compared without their trailing blanks.
 */
#include "app/screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "support/expected_screens.h"
#include "support/screen_buffer.h"

namespace vorn {
namespace {

using testing::kBannerText;
using testing::kUsageLines;
using testing::kVersionLines;

std::string Trimmed(std::string row) {
  // For a row of blanks the search returns npos, and adding 1 wraps it to 0, so the whole row is
  // erased. For "ab  " it returns 1, and erasing starts at 2.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// Both first and last are included, so rows 1 to 5 give five strings.
std::vector<std::string> RowsOf(const ScreenBuffer& screen, int first, int last) {
  std::vector<std::string> rows;
  for (int row = first; row <= last; ++row) rows.push_back(Trimmed(screen.RowText(row)));
  return rows;
}

// Returns the program's exit code. Each call has its own WritesBehind, so runs share nothing
// through it.
int RunOn(ScreenBuffer& screen, std::vector<std::string> arguments) {
  WritesBehind behind;
  return RunProgram(screen, behind, arguments);
}

TEST(ShowBanner, ColoursTheInitialsAndTheSeparators) {
  ScreenBuffer screen;
  ShowBanner(screen);
  EXPECT_EQ(Trimmed(screen.RowText(1)), "");
  EXPECT_EQ(Trimmed(screen.RowText(2)), kBannerText);
  EXPECT_EQ(Trimmed(screen.RowText(3)), "");
  // Y: yellow (14), g: light grey (7), d: grey (8), one letter a column.
  const std::string colours = "Y" + std::string(8, 'g') + "Y" + std::string(3, 'g') + "Y" +
                              std::string(4, 'g') + "Y" + std::string(18, 'g') + "dd" + "Y" +
                              std::string(7, 'g') + "Y" + std::string(8, 'g') + "dd" +
                              std::string(8, 'g');
  // Stops the test on a mismatch, since the loop would otherwise pair letters with the wrong
  // cells. The pieces add up to 66 letters, with yellow in columns 1, 10, 14, 19, 40 and 48.
  ASSERT_EQ(colours.size(), std::string(kBannerText).size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const int expected = colours[i] == 'Y' ? 14 : colours[i] == 'd' ? 8 : 7;
    const int column = static_cast<int>(i) + 1;
    EXPECT_EQ(screen.CellAt(2, column).foreground, expected) << "column " << column;
    EXPECT_EQ(screen.CellAt(2, column).background, 0) << "column " << column;
  }
  // The banner takes three rows, blank, text and blank, so from row 1 the cursor ends on row 4.
  EXPECT_EQ(screen.cursor_row(), 4);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(Screens, VersionAndUsageComeWithoutBannerAndEndNormally) {
  ScreenBuffer version;
  EXPECT_EQ(RunOn(version, {"/ver"}), 0);
  std::vector<std::string> version_rows = kVersionLines;
  // The added empty string stands for the row below the text, so a further line printed there
  // would fail the comparison.
  version_rows.emplace_back();
  EXPECT_EQ(RowsOf(version, 1, 5), version_rows);
  EXPECT_EQ(version.cursor_row(), 5);  // no blank line after the last one

  ScreenBuffer usage;
  EXPECT_EQ(RunOn(usage, {"-?anything"}), 0);
  std::vector<std::string> usage_rows = kUsageLines;
  usage_rows.emplace_back();
  EXPECT_EQ(RowsOf(usage, 1, 13), usage_rows);
  EXPECT_EQ(usage.RowText(5).find("<-"), 26u);  // the arrows stand in column 27
  EXPECT_EQ(usage.CellAt(2, 1).foreground, 7);
}

TEST(Screens, AnythingElseShowsBannerThenUsage) {
  // These include near misses of accepted forms, such as "/VE" beside "/ver", and a single empty
  // argument, which is not the same as no arguments. All of them still end with 0.
  for (const char* command : {"", "/V", "/VE", "-T:LIST.BBS", "/T", "/R:LIST.BBS", "RT:LIST.BBS",
                              "\t/T:LIST.BBS", "/RT:", "/T:NO-SUCH-FILE.BBS"}) {
    ScreenBuffer screen;
    EXPECT_EQ(RunOn(screen, {command}), 0) << command;
    EXPECT_EQ(Trimmed(screen.RowText(2)), kBannerText) << command;
    EXPECT_EQ(Trimmed(screen.RowText(5)), "The proper command line for VORN is as follows;")
        << command;
  }
}

TEST(PrepareScreenRow, KeepsTheBannerAndProgressRowInsideTheTextArea) {
  struct Case {
    int start_row;
    int screen_row;
    int scrolled;  // rows the text area moved up
  };
  // The cursor ends three rows below screen_row, so 21 is the lowest start that leaves it on row
  // 24. Starts 24 and 25 scroll by 3 and 4 to reach 21, but start 22 scrolls once and goes back to
  // row 19.
  const Case cases[] = {{1, 1, 0}, {21, 21, 0}, {22, 19, 1}, {24, 21, 3}, {25, 21, 4}};
  for (const Case& c : cases) {
    ScreenBuffer screen(c.start_row);
    for (int row = 1; row < c.start_row && row <= 24; ++row) {
      screen.FillRow(row, "line " + std::to_string(row));
    }
    const int screen_row = PrepareScreenRow(screen);
    ShowBanner(screen);

    EXPECT_EQ(screen_row, c.screen_row) << "start row " << c.start_row;
    EXPECT_EQ(Trimmed(screen.RowText(c.screen_row + 1)), kBannerText)
        << "start row " << c.start_row;
    EXPECT_EQ(Trimmed(screen.RowText(c.screen_row + 2)), "") << "start row " << c.start_row;
    EXPECT_EQ(screen.cursor_row(), c.screen_row + 3) << "start row " << c.start_row;
    EXPECT_EQ(screen.cursor_column(), 1);
    for (int line = 1 + c.scrolled; line < c.start_row && line - c.scrolled < c.screen_row;
         ++line) {
      EXPECT_EQ(Trimmed(screen.RowText(line - c.scrolled)), "line " + std::to_string(line))
          << "start row " << c.start_row;
    }
  }
}

TEST(PrepareScreenRow, FromRowTwentyTwoTheBannerBlankLineFallsOnAnOldRow) {
  // The old screen's own picture: the blank lines only move the cursor, so what stood on
  // row 20 (now 19, after one scroll) stays beside the banner.
  ScreenBuffer screen(22);
  for (int row = 1; row < 22; ++row) screen.FillRow(row, "line " + std::to_string(row));
  PrepareScreenRow(screen);
  ShowBanner(screen);
  EXPECT_EQ(Trimmed(screen.RowText(19)), "line 20");
  EXPECT_EQ(Trimmed(screen.RowText(20)), kBannerText);
  EXPECT_EQ(Trimmed(screen.RowText(21)), "");
}

}  // namespace
}  // namespace vorn
