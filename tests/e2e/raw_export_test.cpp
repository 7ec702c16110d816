/*
 * Runs the program with /RT: on lists written into a temporary directory and checks the exit code,
 * the screen and the text file that results. EntryBytes makes the input and RawGroup the expected
 * text from the same fields. The size checks rest on 173 bytes an entry in the list and 134 in the
 * text. Later tests make opening or writing fail through links, modes, redirection and limits, and
 * fix which error is told.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/entry_bytes.h"
#include "support/expected_screens.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

const std::string kBanner = AsPlainOutput({"", kBannerText, ""});

// An error that comes before "Working." is expected with a line feed of its own in front, one that
// comes after it without, so callers spell that out.
std::string Report(const std::string& after_banner) { return kBanner + after_banner; }

class RawExport : public ::testing::Test {
 protected:
  TempDir dir_;
};

// Areas of 20, 30, 30, 30, 4 and 8 characters, with CR LF after each, make 122 + 12 = 134 bytes an
// entry and 268 for two. The phone line is 20 characters and CR LF, 22 bytes.
TEST_F(RawExport, WritesSixLinesOfWholeCharacterAreasAnEntry) {
  EntryFields first;
  first.phone = "1-555-0100";
  first.phone_length = 8;  // the length byte does not cut the line
  EntryFields second;
  second.system = "Line\r\nBreak";  // stored bytes pass through, CR LF included
  // The explicit length of 10 keeps what follows the NUL; from the bare literal the string would
  // end at "Nul".
  second.sysop = std::string("Nul\0Bytes\xfa", 10);
  second.filler = '\0';
  WriteFile(dir_ / "LIST.BBS", EntryBytes(first) + EntryBytes(second));  // 346 bytes

  const ProgramRun run = RunVorn(dir_.path(), {"/RT:LIST.BBS"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, Report("Working.\nLIST.TXT created...\n"));
  const std::string text = ReadFile(dir_ / "LIST.TXT");
  EXPECT_EQ(text.size(), 268u);
  EXPECT_EQ(text, RawGroup(first) + RawGroup(second));
  EXPECT_EQ(text.substr(0, 22), "1-555-0100          \r\n");
}

TEST_F(RawExport, ListsShorterThanAnEntryGiveAnEmptyOutputReplacingAnOldOne) {
  // 172 is one byte short of an entry, the longest input that still holds none.
  for (const std::size_t length : {0u, 1u, 172u}) {
    WriteFile(dir_ / "LIST.BBS", std::string(length, 'x'));
    WriteFile(dir_ / "LIST.TXT", std::string(5000, 'o'));
    const ProgramRun run = RunVorn(dir_.path(), {"/RT:LIST.BBS"});
    EXPECT_EQ(run.exit_code, 0) << length;
    EXPECT_EQ(run.output, Report("Working.\nLIST.TXT created...\n")) << length;
    EXPECT_EQ(ReadFile(dir_ / "LIST.TXT"), "") << length;
  }
}

TEST_F(RawExport, ReadsOnlyWholeEntries) {
  WriteFile(dir_ / "LIST.BBS", EntryBytes({}) + EntryBytes({}) + std::string(100, 'r'));
  WriteFile(dir_ / "LIST.TXT", std::string(5000, 'o'));  // longer than the new output
  EXPECT_EQ(RunVorn(dir_.path(), {"/RT:LIST.BBS"}).exit_code, 0);
  EXPECT_EQ(ReadFile(dir_ / "LIST.TXT"), RawGroup({}) + RawGroup({}));
}

// The message and a new output file take the upper-cased name, but the existing lists directory is
// still the one used: no LISTS is needed beside it.
TEST_F(RawExport, ReachesFilesOfAnyCaseThroughTheUpperCasedName) {
  fs::create_directory(dir_ / "lists");
  WriteFile(dir_ / "lists" / "my.bbs", EntryBytes({}));
  const ProgramRun run = RunVorn(dir_.path(), {"/rt:lists/my.bbs"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, Report("Working.\nLISTS/MY.TXT created...\n"));
  EXPECT_EQ(ReadFile(dir_ / "lists" / "MY.TXT"), RawGroup({}));

  // An existing output of another case is the one written.
  WriteFile(dir_ / "lists" / "my.txt", "old");
  fs::remove(dir_ / "lists" / "MY.TXT");
  EXPECT_EQ(RunVorn(dir_.path(), {"/RT:LISTS/MY.BBS"}).exit_code, 0);
  EXPECT_EQ(ReadFile(dir_ / "lists" / "my.txt"), RawGroup({}));
  EXPECT_FALSE(fs::exists(dir_ / "lists" / "MY.TXT"));
}

// The last three characters give way to TXT whether or not a dot precedes them: LIST becomes L +
// TXT, ABC becomes TXT. AB has fewer than three, which ends with code 5.
TEST_F(RawExport, BuildsOutputNamesFromTheLastThreeCharacters) {
  WriteFile(dir_ / "LIST", EntryBytes({}));
  WriteFile(dir_ / "ABC", EntryBytes({}));
  WriteFile(dir_ / "AB", EntryBytes({}));

  EXPECT_EQ(RunVorn(dir_.path(), {"/RT:LIST"}).output, Report("Working.\nLTXT created...\n"));
  EXPECT_EQ(ReadFile(dir_ / "LTXT"), RawGroup({}));
  EXPECT_EQ(RunVorn(dir_.path(), {"/RT:ABC"}).output, Report("Working.\nTXT created...\n"));

  const ProgramRun too_short = RunVorn(dir_.path(), {"/RT:AB"});
  EXPECT_EQ(too_short.exit_code, 5);
  EXPECT_EQ(too_short.output, Report("\nIllegal Function Call.\n\n"));
}

TEST_F(RawExport, MissingInputsShowTheUsageScreen) {
  WriteFile(dir_ / "LIST.BBS", EntryBytes({}));
  for (const char* command : {"/RT:", "/RT:NONE.BBS", "/RT:LIST.BBS "}) {
    const ProgramRun run = RunVorn(dir_.path(), {command});
    EXPECT_EQ(run.exit_code, 0) << command;
    EXPECT_NE(run.output.find("The proper command line for VORN"), std::string::npos) << command;
    EXPECT_EQ(run.output.find("Working."), std::string::npos) << command;
  }
  EXPECT_FALSE(fs::exists(dir_ / "LIST.TXT"));
  // The name with the trailing blank would lose "BS " and gain TXT, giving LIST.BTXT, so this
  // output must be absent too.
  EXPECT_FALSE(fs::exists(dir_ / "LIST.BTXT"));
}

TEST_F(RawExport, RefusesToWriteOverItsOwnInput) {
  WriteFile(dir_ / "list.txt", EntryBytes({}));
  const ProgramRun run = RunVorn(dir_.path(), {"/RT:LIST.TXT"});
  EXPECT_EQ(run.exit_code, 55);
  EXPECT_EQ(run.output, Report("\nFile Already Open.\n\n"));
  EXPECT_EQ(ReadFile(dir_ / "list.txt"), EntryBytes({}));

  // The same file under another name is still the same file.
  fs::create_hard_link(dir_ / "list.txt", dir_ / "OTHER.BBS");
  // The output name made from OTHER.BBS is OTHER.TXT, which this link leads back to the input;
  // comparing names alone would miss that.
  fs::create_symlink("list.txt", dir_ / "OTHER.TXT");
  EXPECT_EQ(RunVorn(dir_.path(), {"/RT:OTHER.BBS"}).exit_code, 55);
  EXPECT_EQ(ReadFile(dir_ / "list.txt"), EntryBytes({}));
}

TEST_F(RawExport, PatternsPassTheExistenceTestButCannotBeOpened) {
  WriteFile(dir_ / "LIST.BBS", EntryBytes({}));
  const ProgramRun run = RunVorn(dir_.path(), {"/RT:L*.BBS"});
  EXPECT_EQ(run.exit_code, 64);
  EXPECT_EQ(run.output, Report("\nBad File Name.\n\n"));
  // X*.BBS matches no file, so the usage screen comes instead, its text one character past the
  // banner.
  EXPECT_EQ(RunVorn(dir_.path(), {"/RT:X*.BBS"}).output.find("The proper command line"),
            Report("").size() + 1);
}

// A directory and a dangling link both get past the existence test: they end with 75 and 53, not
// with the usage screen and 0.
TEST_F(RawExport, ReportsFilesThatCannotBeOpened) {
  fs::create_directory(dir_ / "FOLDER.BBS");
  const ProgramRun folder = RunVorn(dir_.path(), {"/RT:FOLDER.BBS"});
  EXPECT_EQ(folder.exit_code, 75);
  EXPECT_EQ(folder.output, Report("\nPath/File access error.\n\n"));
  EXPECT_FALSE(fs::exists(dir_ / "FOLDER.TXT"));

  fs::create_symlink("gone.bbs", dir_ / "LINK.BBS");
  const ProgramRun dangling = RunVorn(dir_.path(), {"/RT:LINK.BBS"});
  EXPECT_EQ(dangling.exit_code, 53);
  EXPECT_EQ(dangling.output, Report("\nFile Not Found.\n\n"));

  WriteFile(dir_ / "LIST.BBS", EntryBytes({}));
  fs::create_directory(dir_ / "LIST.TXT");  // an output that is a directory
  EXPECT_EQ(RunVorn(dir_.path(), {"/RT:LIST.BBS"}).exit_code, 75);
}

TEST_F(RawExport, AFullDiskIsReportedAndNeverCalledCreated) {
  WriteFile(dir_ / "LIST.BBS", EntryBytes({}) + EntryBytes({}));
  // On Linux /dev/full can be opened but fails on writing for want of space, so the error arrives
  // after "Working." has been shown.
  fs::create_symlink("/dev/full", dir_ / "LIST.TXT");
  const ProgramRun run = RunVorn(dir_.path(), {"/RT:LIST.BBS"});
  EXPECT_EQ(run.exit_code, 61);
  EXPECT_EQ(run.output, Report("Working.\nDisk Full.\n\n"));
}

TEST_F(RawExport, AReadOnlyOutputIsRefusedAndLeftAlone) {
  WriteFile(dir_ / "LIST.BBS", EntryBytes({}));
  WriteFile(dir_ / "LIST.TXT", "keep");
  ::chmod((dir_ / "LIST.TXT").c_str(), 0444);
  RunOptions options;
  // Mode 0444 does not keep root from writing, so the refusal can be seen only in a run without
  // root's rights.
  RunAsOrdinaryUser(options, dir_.path());
  const ProgramRun run = RunVorn(dir_.path(), {"/RT:LIST.BBS"}, options);
  EXPECT_EQ(run.exit_code, 75);
  EXPECT_EQ(run.output, Report("\nPath/File access error.\n\n"));
  EXPECT_EQ(ReadFile(dir_ / "LIST.TXT"), "keep");
}

TEST_F(RawExport, TheSampleListGivesItsRawText) {
  fs::copy_file(VORN_EXAMPLES_DIR "/sample.bbs", dir_ / "sample.bbs");
  const ProgramRun run = RunVorn(dir_.path(), {"/rt:sample.bbs"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(ReadFile(dir_ / "SAMPLE.TXT"), ReadFile(VORN_EXAMPLES_DIR "/sample.txt"));
}

TEST_F(RawExport, NeverWritesIntoTheFileTheScreenGoesTo) {
  // vorn /RT:LIST.BBS > LIST.TXT: the screen would land inside the output.
  WriteFile(dir_ / "LIST.BBS", EntryBytes({}));
  RunOptions options;
  // The shell takes the first word after its script as $0 and the rest as $@. It opens LIST.TXT as
  // standard output, and exec passes the program's own exit code through.
  options.prefix = {"sh", "-c", R"(exec "$0" "$@" > LIST.TXT)"};
  EXPECT_EQ(RunVorn(dir_.path(), {"/RT:LIST.BBS"}, options).exit_code, 55);
  const std::string screen = ReadFile(dir_ / "LIST.TXT");
  EXPECT_EQ(screen.find("Working."), std::string::npos) << screen;
  EXPECT_NE(screen.find("File Already Open."), std::string::npos) << screen;
  EXPECT_EQ(screen.find(RawGroup({})), std::string::npos);
}

TEST_F(RawExport, AFileSizeLimitIsAFullDisk) {
  std::string list;
  for (int i = 0; i < 1000; ++i) list += EntryBytes({});
  WriteFile(dir_ / "LIST.BBS", list);
  RunOptions options;
  // Going past the limit raises SIGXFSZ, which by default kills the process; exit code 61 requires
  // that the write fails with an error instead.
  options.prefix = {"sh", "-c", R"(ulimit -f 100; exec "$0" "$@")"};  // 51,200 bytes
  const ProgramRun run = RunVorn(dir_.path(), {"/RT:LIST.BBS"}, options);
  EXPECT_EQ(run.exit_code, 61) << run.output;
  EXPECT_NE(run.output.find("Disk Full."), std::string::npos);
  const std::string text = ReadFile(dir_ / "LIST.TXT");
  // 382 groups take 51,188 bytes and fit; the next would cross the limit, and no part of it may
  // stay in the file.
  EXPECT_EQ(text.size() % 134, 0u) << "the output ends inside a group";
  EXPECT_GT(text.size(), 0u);
  EXPECT_LE(text.size(), 51200u);
}

}  // namespace
}  // namespace vorn::testing
