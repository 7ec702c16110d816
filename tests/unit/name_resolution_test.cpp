#include "platform/name_resolution.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ascii_case.h"
#include "platform/numbered_error.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

class NameResolution : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "Lists" / "old");
    testing::WriteFile(dir_ / "Lists" / "my.bbs", "x");
    testing::WriteFile(dir_ / "Lists" / "MY.BBS", "exact");
    testing::WriteFile(dir_ / "Lists" / "b.bbs", "x");
    testing::WriteFile(dir_ / "Lists" / "B.bbs", "x");
    testing::WriteFile(dir_ / "Lists" / "other.txt", "x");
    fs::create_symlink("nowhere", dir_ / "Lists" / "dangling.bbs");
  }
  // The path the program would find for `name`, relative to the test directory.
  std::string Find(const std::string& name) {
    const auto found = FindExistingEntry(root() + name);
    return found ? found->substr(root().size()) : "(none)";
  }
  std::string Output(const std::string& name) {
    return ResolveOutputPath(root() + name).substr(root().size());
  }
  std::string root() const { return dir_.path().string() + "/"; }

  testing::TempDir dir_;
};

TEST_F(NameResolution, TakesExactPiecesFirstThenAnyCase) {
  struct Case {
    const char* name;
    const char* found;
  };
  const Case cases[] = {
      {"LISTS/MY.BBS", "Lists/MY.BBS"},  // exact last piece wins over my.bbs
      {"LISTS/OTHER.TXT", "Lists/other.txt"},
      {"Lists/other.txt", "Lists/other.txt"},
      {"LISTS/B.BBS", "Lists/B.bbs"},  // first in byte order: "B.bbs" < "b.bbs"
      {"LISTS/OLD", "Lists/old"},      // directories exist too
      {"LISTS//OLD/", "Lists/old"},
      {"LISTS/DANGLING.BBS", "Lists/dangling.bbs"},
      {"LISTS/./OLD/../MY.BBS", "Lists/./old/../MY.BBS"},
      {"LISTS/NONE.BBS", "(none)"},
      {"NOWHERE/MY.BBS", "(none)"},
      {"LISTS/*.TXT", "Lists/other.txt"},  // a last piece with wildcards is a pattern
      {"LISTS/?.BBS", "Lists/B.bbs"},
      {"LISTS/*.DOC", "(none)"},
      {"LIS*/MY.BBS", "(none)"},  // only the last piece is a pattern
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.name), c.found) << c.name;
  EXPECT_FALSE(FindExistingEntry(""));
}

// For an input and for an output's name alike: an output's name taken for absent when it
// could not be looked up would be made beside the file it matches.
TEST_F(NameResolution, OnlyATrueAbsenceIsNoSuchFile) {
  struct Case {
    std::string name;
    ErrorNumber number;
    bool as_output;  // an output's name ending in "/" is its last piece all the same
  };
  const Case cases[] = {
      // a file where a directory should be
      {"LISTS/OTHER.TXT/X", error::kPathNotFound, true},
      {"LISTS/OTHER.TXT/", error::kPathNotFound, false},
      // longer than a name can be
      {"LISTS/" + std::string(300, 'N'), error::kBadFileName, true},
  };
  for (const Case& c : cases) {
    for (const bool output : {false, true}) {
      if (output && !c.as_output) continue;
      const std::string what = c.name + (output ? " as an output" : " as an input");
      try {
        output ? Output(c.name) : Find(c.name);
        ADD_FAILURE() << what << " was looked up without a failure";
      } catch (const NumberedError& failure) {
        EXPECT_EQ(failure.number(), c.number) << what;
      }
    }
  }
  EXPECT_EQ(Find("LISTS/OLD/"), "Lists/old");  // after a directory, "/" is as good as none
}

TEST_F(NameResolution, NamesAnOutputByItsExistingMatchOrAsBuilt) {
  EXPECT_EQ(Output("LISTS/OTHER.TXT"), "Lists/other.txt");
  EXPECT_EQ(Output("LISTS/NEW.TXT"), "Lists/NEW.TXT");
  EXPECT_EQ(Output("LISTS/MY.BBS"), "Lists/MY.BBS");
  EXPECT_EQ(Output("MISSING/NEW.TXT"), "MISSING/NEW.TXT");
}

TEST(WildcardMatch, MatchesWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.BBS", "list.bbs", true},
      {"*.BBS", "list.txt", false},
      {"L?ST.*", "List.x", true},
      {"*", "", true},
      {"?", "", false},
      {"A*B*C", "axxbyyc", true},
      {"A*B*C", "axxbyy", false},
      {"**", "abc", true},
      {"\xe4*", "\xe4x", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
  EXPECT_TRUE(EqualIgnoringAsciiCase("MY.BBS", "my.bbs"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("\xc4", "\xe4"));  // only ASCII letters fold
}

}  // namespace
}  // namespace vorn
