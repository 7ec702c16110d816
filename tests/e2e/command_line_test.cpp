#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

constexpr const char* kBanner =
    "\nHarlavin Bbs List Converter v1.10.CW / Ostavel Software / 10/20/96\n\n";
constexpr const char* kUsage =
    "\nThe proper command line for VORN is as follows;\n\n"
    " VORN /T:FILENAME.EXT     <- Convert .BBS to .TXT\n"
    "*VORN /RT:FILENAME.EXT    <- Convert .BBS to raw .TXT\n"
    " VORN /B:FILENAME.EXT     <- Convert .TXT to .BBS\n\n"
    "Note: The extension is REQUIRED, and MUST be three characters.\n\n"
    "* Raw text means that this file has no descriptions next to the lines\n"
    "  an can be converted back to a bbs list using the /B: command line.\n\n";
constexpr const char* kVersion =
    "\nHarlavin Bbs List Converter v1.10\nOstavel Software\nCompiled on October 20, 1996\n";

TEST(CommandLine, ChoosesTheScreenOrJob) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
  };
  const Case cases[] = {
      {{}, std::string(kBanner) + kUsage},
      {{"   "}, std::string(kBanner) + kUsage},
      {{"/ver"}, kVersion},
      {{"-Ver"}, kVersion},
      {{"/VERBOSE"}, kVersion},
      {{"/V"}, std::string(kBanner) + kUsage},
      {{"/help"}, kUsage},
      {{"-?", "anything"}, kUsage},
      {{"\t/VER"}, std::string(kBanner) + kUsage},
      {{"-T:LIST.BBS"}, std::string(kBanner) + kUsage},
      {{"RT:LIST.BBS"}, std::string(kBanner) + kUsage},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const ProgramRun run = RunVorn(dir.path(), c.arguments);
    EXPECT_EQ(run.exit_code, 0) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(run.output, c.output) << ::testing::PrintToString(c.arguments);
  }
}

TEST(CommandLine, TheVersionScreenOnAFullDiskIsAFailure) {
  TempDir dir;
  RunOptions options;
  options.prefix = {"sh", "-c", R"(exec "$0" "$@" >/dev/full)"};
  const ProgramRun run = RunVorn(dir.path(), {"/VER"}, options);
  EXPECT_EQ(run.exit_code, 61);
}

}  // namespace
}  // namespace vorn::testing
