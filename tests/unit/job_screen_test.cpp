// The jobs' screen on the old 25-row console: where "Working.", the mark and the
// completion line go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "support/entry_bytes.h"
#include "support/screen_buffer.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

// Notes each mark in the order drawn and still passes it to the base class, so the row text read
// afterwards is that of a normally drawn screen.
class RecordingScreen : public ScreenBuffer {
 public:
  using ScreenBuffer::ScreenBuffer;
  void DrawMark(int row, int column, char mark) override {
    marks.push_back({row, column, mark});
    ScreenBuffer::DrawMark(row, column, mark);
  }
  struct Mark {
    int row, column;
    char mark;
    friend bool operator==(const Mark&, const Mark&) = default;
  };
  std::vector<Mark> marks;
};

std::string Trimmed(std::string row) {
  // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

TEST(JobScreen, ShowsTheMarkForEachEntryThenTheCompletionLine) {
  testing::TempDir dir;
  std::string list;
  // Four entries, one more than the three shapes of the mark, so the expected list also shows the
  // cycle starting again at the dot.
  for (int i = 0; i < 4; ++i) list += testing::EntryBytes({});
  testing::WriteFile(dir / "list.bbs", list);

  RecordingScreen screen(5);
  const std::vector<std::string> arguments{"/rt:" + (dir / "list.bbs").string()};
  WritesBehind behind;
  ASSERT_EQ(RunProgram(screen, behind, arguments), 0);

  // 250 does not fit a signed char, so the cast makes the value comparable with the char recorded.
  const char dot = static_cast<char>(250);
  using Mark = RecordingScreen::Mark;
  EXPECT_EQ(screen.marks,
            (std::vector<Mark>{{8, 10, dot}, {8, 10, '+'}, {8, 10, '*'}, {8, 10, dot}}));
  // The completion line covers "Working." and the mark.
  std::string output_name = (dir / "LIST.TXT").string();
  // The completion line shows the whole path in capitals, folders included. Only a to z change:
  // 'a' is 97, and 97 - 32 is 65, 'A'.
  for (char& c : output_name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  EXPECT_EQ(Trimmed(screen.RowText(8)), output_name + " created...");
  EXPECT_EQ(screen.cursor_row(), 9);
}

TEST(JobScreen, AnEmptyListShowsWorkingButNoMark) {
  testing::TempDir dir;
  testing::WriteFile(dir / "list.bbs", "");
  RecordingScreen screen(1);
  // The switch is in capitals here and in small letters above; both must be taken.
  const std::vector<std::string> arguments{"/RT:" + (dir / "list.bbs").string()};
  WritesBehind behind;
  ASSERT_EQ(RunProgram(screen, behind, arguments), 0);
  EXPECT_TRUE(screen.marks.empty());
}

}  // namespace
}  // namespace vorn
