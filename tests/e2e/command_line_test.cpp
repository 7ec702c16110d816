#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/entry_bytes.h"
#include "support/expected_screens.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

// Kept apart from the usage text because /help shows the usage alone, while a line that is not
// understood gets both.
const std::string kBanner = AsPlainOutput({"", kBannerText, ""});
const std::string kUsage = AsPlainOutput(kUsageLines);
const std::string kVersion = AsPlainOutput(kVersionLines);

const std::string kNewCommandLinePointer =
    "vorn: the usage of the old command line; try 'vorn --help' for the new one\n";

// The screen on standard output exactly as ever; on standard error, a line that points to
// the new command line when the usage screen answers a line that names no switch the old
// program knows: none at all, an unknown one, or one written with a dash. Not when the
// screen was asked for, nor for a job whose input is missing.
TEST(CommandLine, ChoosesTheScreenOrJob) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    bool pointed;
  };
  const Case cases[] = {
      {{}, kBanner + kUsage, true},
      {{"   "}, kBanner + kUsage, true},
      {{"/ver"}, kVersion, false},
      {{"-Ver"}, kVersion, false},
      {{"/VERBOSE"}, kVersion, false},
      {{"/V"}, kBanner + kUsage, true},
      {{"/help"}, kUsage, false},
      {{"-?", "anything"}, kUsage, false},
      {{"-h", "-t", "csv"}, kUsage, false},
      {{"\t/VER"}, kBanner + kUsage, true},
      {{"-T:LIST.BBS"}, kBanner + kUsage, true},
      {{"/X:LIST.BBS"}, kBanner + kUsage, true},
      {{"RT:LIST.BBS"}, kBanner + kUsage, true},
      {{"LIST.BBS"}, kBanner + kUsage, true},
      {{"LIST.BBS", "-"}, kBanner + kUsage, true},
      // A job whose input is missing is the old switch's own answer.
      {{"/RT:NONE.BBS"}, kBanner + kUsage, false},
      {{"/RT:LIST.BBS", "-q"}, kBanner + kUsage, false},  // the name "LIST.BBS -Q"
  };
  TempDir dir;
  WriteFile(dir / "LIST.BBS", EntryBytes({}));
  for (const Case& c : cases) {
    RunOptions options;
    options.separate_error = true;
    const ProgramRun run = RunVorn(dir.path(), c.arguments, options);
    EXPECT_EQ(run.exit_code, 0) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(run.output, c.output) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(run.error, c.pointed ? kNewCommandLinePointer : "")
        << ::testing::PrintToString(c.arguments);
  }
  EXPECT_FALSE(fs::exists(dir / "LIST.TXT"));
}

TEST(CommandLine, AListPipedToABareVornGetsThePointerToo) {
  TempDir dir;
  RunOptions options;
  options.separate_error = true;
  // A whole entry waits on standard input, but without arguments it starts no job: the answer is
  // the same as for the empty line in the cases above.
  options.input = EntryBytes({});
  const ProgramRun run = RunVorn(dir.path(), {}, options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, kBanner + kUsage);
  EXPECT_EQ(run.error, kNewCommandLinePointer);
}

// Options after the files are the new command line's, as they are before them.
TEST(CommandLine, OptionsAfterTheFilesEnterTheNewCommandLine) {
  TempDir dir;
  WriteFile(dir / "list.bbs", EntryBytes({}));
  // The entries differ in their phone, so files taken in the wrong order can show in the output.
  WriteFile(dir / "more.bbs", EntryBytes({.phone = "555-0199"}));
  struct Case {
    std::vector<std::string> after;
    std::vector<std::string> before;
  };
  // Lines that cannot succeed, with a missing file or an unknown option, belong here too: they
  // have to fail alike in both orders.
  const Case cases[] = {
      {{"list.bbs", "-t", "csv"}, {"-t", "csv", "list.bbs"}},
      {{"list.bbs", "more.bbs", "--to=jsonl"}, {"--to=jsonl", "list.bbs", "more.bbs"}},
      {{"list.bbs", "-q", "more.bbs", "-tcsv"}, {"-q", "-tcsv", "list.bbs", "more.bbs"}},
      {{"list.bbs", "--check"}, {"--check", "list.bbs"}},
      {{"list.bbs", "--"}, {"--", "list.bbs"}},
      {{"nosuch.bbs", "-t", "csv"}, {"-t", "csv", "nosuch.bbs"}},
      {{"list.bbs", "--bogus"}, {"--bogus", "list.bbs"}},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.separate_error = true;
    const ProgramRun after = RunVorn(dir.path(), c.after, options);
    const ProgramRun before = RunVorn(dir.path(), c.before, options);
    EXPECT_EQ(after.exit_code, before.exit_code) << ::testing::PrintToString(c.after);
    EXPECT_EQ(after.output, before.output) << ::testing::PrintToString(c.after);
    EXPECT_EQ(after.error, before.error) << ::testing::PrintToString(c.after);
    // Two equal runs could both be the old usage screen, and the comparisons above would still
    // pass; this rules that out.
    EXPECT_EQ(after.output.find("The proper command line"), std::string::npos)
        << ::testing::PrintToString(c.after);
  }
}

TEST(CommandLine, TheVersionScreenOnAFullDiskIsAFailure) {
  TempDir dir;
  RunOptions options;
  // After sh -c the first word is $0, here the program, and "$@" holds its arguments. Through exec
  // the program takes the shell's place, so the status is its own, and each write to /dev/full
  // fails for want of space.
  options.prefix = {"sh", "-c", R"(exec "$0" "$@" >/dev/full)"};
  const ProgramRun run = RunVorn(dir.path(), {"/VER"}, options);
  // The same /VER gives 0 when its output can be written, so the failed write alone makes the
  // difference.
  EXPECT_EQ(run.exit_code, 61);
}

}  // namespace
}  // namespace vorn::testing
