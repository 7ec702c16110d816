/*
 * Runs the program on small lists with the `/T:` switch and checks its exit code, its messages and
 * the LIST.TXT it leaves beside the list. Each test has its own directory through the fixture,
 * writes a list there, runs the program in it and reads the report back. The cases cover exact
 * content, line lengths, a list with no whole entry, an output that is also the input, and a disk
 * with no room.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

// Splits at CR LF pairs, so a lone CR or LF stays inside its line. `start` ends just past the last
// pair, so unterminated text fails the check after the loop instead of being dropped unseen.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last line end";
  return lines;
}

class LabelledExport : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(LabelledExport, WritesTheReportWrittenOutByHand) {
  EntryFields first;
  first.first_date = 0;
  first.last_date = 845819130;  // 1996-10-20 13:45:30
  EntryFields second;
  second.first_date = 946684800;  // 2000-01-01 00:00
  second.last_date = 1797928000;  // 2026-12-22 08:26:40
  EntryFields third;
  third.system = "A\r\nB";  // stored bytes pass through unchanged
  // The length is given because the NUL would otherwise end the text after "x".
  third.sysop = std::string("x\0y\xfaz", 5);
  third.first_date = -1;  // the last second of 1969
  third.last_date = 0;
  WriteFile(dir_ / "list.bbs", EntryBytes(first) + EntryBytes(second) + EntryBytes(third));

  const ProgramRun run = RunVorn(dir_.path(), {"/t:list.bbs"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("Working.\nLIST.TXT created...\n"), std::string::npos);
  EXPECT_EQ(ReadFile(dir_ / "LIST.TXT"), ReadFile(VORN_FIXTURES_DIR "/labelled_report.txt"));
}

TEST_F(LabelledExport, GivesTenLinesOfFixedLengthsAnEntry) {
  std::string list;
  for (int i = 0; i < 7; ++i) {
    EntryFields fields;
    fields.first_date = 100000000 * i;  // 1970 to 1989
    fields.last_date = 800000000;
    fields.phone_length = 3;  // the length byte never cuts a line
    fields.filler = i % 2 ? '\0' : ' ';
    list += EntryBytes(fields);
  }
  WriteFile(dir_ / "LIST.BBS", list + "tail");
  ASSERT_EQ(RunVorn(dir_.path(), {"/T:LIST.BBS"}).exit_code, 0);
  const std::string report = ReadFile(dir_ / "LIST.TXT");
  // An entry's ten lines hold 314 characters and their line ends 20 more, which makes 334; the
  // four bytes of "tail" must add nothing.
  EXPECT_EQ(report.size(), 7u * 334);
  const auto lines = LinesOf(report);
  ASSERT_EQ(lines.size(), 70u);
  const std::size_t lengths[] = {34, 43, 42, 43, 21, 18, 35, 32, 46, 0};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].size(), lengths[i % 10]) << "line " << i + 1;
  }
}

TEST_F(LabelledExport, AnEmptyListGivesAnEmptyReport) {
  // One byte short of a 173-byte entry, so the list holds no whole one. The older report must
  // still be emptied, not left standing.
  WriteFile(dir_ / "LIST.BBS", std::string(172, 'x'));
  WriteFile(dir_ / "LIST.TXT", "an older, longer report");
  const ProgramRun run = RunVorn(dir_.path(), {"/T:LIST.BBS"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(ReadFile(dir_ / "LIST.TXT"), "");
}

TEST_F(LabelledExport, RefusesToWriteOverItsOwnInput) {
  WriteFile(dir_ / "LIST.TXT", EntryBytes({}));
  const ProgramRun run = RunVorn(dir_.path(), {"/T:LIST.TXT"});
  EXPECT_EQ(run.exit_code, 55);
  EXPECT_NE(run.output.find("\nFile Already Open.\n\n"), std::string::npos);
  EXPECT_EQ(ReadFile(dir_ / "LIST.TXT"), EntryBytes({}));
}

TEST_F(LabelledExport, AFullDiskIsReported) {
  WriteFile(dir_ / "LIST.BBS", EntryBytes({}));
  // Every write to /dev/full fails for want of space, and the link leads the report there.
  fs::create_symlink("/dev/full", dir_ / "LIST.TXT");
  const ProgramRun run = RunVorn(dir_.path(), {"/T:LIST.BBS"});
  EXPECT_EQ(run.exit_code, 61);
  EXPECT_EQ(run.output.find("created"), std::string::npos);
}

}  // namespace
}  // namespace vorn::testing
