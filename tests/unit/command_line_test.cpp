/*
 * Checks how a program's arguments become one upper-case command line, and which screen or job the
 * start of that line selects. The steps are tried in the order of their use: the clean-up of a raw
 * tail, the joining of words that relies on it, then the match, whose inputs are already in upper
 * case.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

TEST(TransformCommandTail, FollowsTheOldSystemsRules) {
  struct Case {
    std::string tail;
    std::string expected;
  };
  // The tail with a NUL is built with its length, 7, since a plain literal would end at the NUL
  // and never test the cut.
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"   /T:LIST.BBS", "/T:LIST.BBS"},
      {"/t:list.bbs", "/T:LIST.BBS"},
      {"/T:LIST.BBS ", "/T:LIST.BBS "},          // trailing blanks are kept
      {"\t/T:LIST.BBS", "\t/T:LIST.BBS"},        // only blanks are skipped
      {"/rt:a\rb", "/RT:A"},                     // cut before a carriage return
      {std::string("/rt:a\0b", 7), "/RT:A"},     // and before a NUL
      {"/b:\xe4\xf6z.bbs", "/B:\xe4\xf6Z.BBS"},  // only a to z change
      {"/t:C:\\DIR\\x.bbs", "/T:C:\\DIR\\X.BBS"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TransformCommandTail(c.tail), c.expected) << c.tail;
  }
}

TEST(BuildCommandLine, JoinsArgumentsWithOneBlankAndHasNoLengthLimit) {
  const std::vector<std::string> words{"/t:my", "list.bbs"};
  EXPECT_EQ(BuildCommandLine(words), "/T:MY LIST.BBS");
  EXPECT_EQ(BuildCommandLine(std::vector<std::string>{}), "");
  // Joining gives " /ver", and the clean-up then drops the blank in front.
  const std::vector<std::string> empty_first{"", "/ver"};
  EXPECT_EQ(BuildCommandLine(empty_first), "/VER");  // the joining blank is a leading blank
  const std::vector<std::string> long_name{"/RT:" + std::string(500, 'A')};
  // 4 characters of switch and 500 of name.
  EXPECT_EQ(BuildCommandLine(long_name).size(), 504u);
}

TEST(MatchSwitch, ComparesThePrefixInTableOrder) {
  struct Case {
    std::string command_line;
    std::optional<Screen> screen;
    std::optional<Job> job;
  };
  const auto kVersion = Screen::kVersion;
  const auto kUsage = Screen::kUsage;
  // A match needs only the prefix, so "/VERBOSE" counts as "/VER" and "/HXYZ" as "/H", while "/VE"
  // is too short. A dash is accepted for screens but not for jobs.
  const Case cases[] = {
      {"", std::nullopt, std::nullopt},
      {"/VER", kVersion, std::nullopt},
      {"-VER", kVersion, std::nullopt},
      {"/VERBOSE", kVersion, std::nullopt},
      {"-VERSION", kVersion, std::nullopt},
      {"/V", std::nullopt, std::nullopt},
      {"/VE", std::nullopt, std::nullopt},
      {"/H", kUsage, std::nullopt},
      {"/HELP", kUsage, std::nullopt},
      {"/HXYZ", kUsage, std::nullopt},
      {"-H", kUsage, std::nullopt},
      {"/?", kUsage, std::nullopt},
      {"-?ANYTHING", kUsage, std::nullopt},
      {"/T:LIST.BBS", std::nullopt, Job::kExportLabelled},
      {"/T:", std::nullopt, Job::kExportLabelled},
      {"/B:LIST.TXT", std::nullopt, Job::kRawImport},
      {"/RT:LIST.BBS", std::nullopt, Job::kExportRaw},
      {"-T:LIST.BBS", std::nullopt, std::nullopt},
      {"/T", std::nullopt, std::nullopt},
      {"/R:LIST.BBS", std::nullopt, std::nullopt},
      {"RT:LIST.BBS", std::nullopt, std::nullopt},
      {"\t/T:LIST.BBS", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Both tables are asked about every line, so a line that selects a screen is also shown to
    // select no job, and the other way round.
    EXPECT_EQ(MatchSwitch(c.command_line, kScreenSwitches), c.screen) << c.command_line;
    EXPECT_EQ(MatchSwitch(c.command_line, kJobSwitches), c.job) << c.command_line;
  }
}

}  // namespace
}  // namespace vorn
