#include <gtest/gtest.h>

#include <string>

#include "support/expected_screens.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

const std::string kBanner = AsPlainOutput({"", kBannerText, ""});
const std::string kUsage = AsPlainOutput(kUsageLines);
const std::string kVersion = AsPlainOutput(kVersionLines);

TEST(CommandLine, ChoosesTheScreenOrJob) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
  };
  const Case cases[] = {
      {{}, kBanner + kUsage},
      {{"   "}, kBanner + kUsage},
      {{"/ver"}, kVersion},
      {{"-Ver"}, kVersion},
      {{"/VERBOSE"}, kVersion},
      {{"/V"}, kBanner + kUsage},
      {{"/help"}, kUsage},
      {{"-?", "anything"}, kUsage},
      {{"\t/VER"}, kBanner + kUsage},
      {{"-T:LIST.BBS"}, kBanner + kUsage},
      {{"RT:LIST.BBS"}, kBanner + kUsage},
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
