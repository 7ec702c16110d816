// Keys as data tools take them, run as a user runs them: a part descending, case-blind or a
// number, in --sort (in memory and spilled, ties in the order read), --unique and --diff.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

class SortKeys : public ::testing::Test {
 protected:
  ProgramRun Vorn(const std::vector<std::string>& arguments, const std::string& sort_memory = "") {
    RunOptions options;
    options.separate_error = true;
    options.extra_environment = {"TZ=UTC", "TMPDIR=" + tmp_.path().string()};
    if (!sort_memory.empty()) {
      options.extra_environment.push_back("VORN_SORT_MEMORY=" + sort_memory);
    }
    return RunVorn(dir_.path(), arguments, options);
  }

  TempDir dir_;
  TempDir tmp_;
};

struct Row {
  const char* system;
  const char* speed;
  std::int32_t edited;
};

// The boards, named by their letters in the order they came.
constexpr Row kRows[] = {
    {"alpha", "2400", 600000000},  // a
    {"Beta", "9600", 700000000},   // b
    {"ALPHA", "300", 800000000},   // c
    {"beta", "14.4", 700000000},   // d
    {"Gamma", "", 650000000},      // e
    {"_x", "0300", 650000000},     // f
};

std::string Entry(std::size_t i) {
  return EntryBytes({.phone = "555-010" + std::to_string(i),
                     .system = kRows[i].system,
                     .speed = kRows[i].speed,
                     .last_date = kRows[i].edited});
}

TEST_F(SortKeys, PartsDescendingCaseBlindAndNumericSortStably) {
  std::string list;
  for (std::size_t i = 0; i < std::size(kRows); ++i) list += Entry(i);
  WriteFile(dir_ / "boards.bbs", list);
  struct Case {
    const char* key;
    const char* order;  // the letters of the boards, as above
  };
  const Case cases[] = {
      {"speed", "efdacb"},  // texts byte by byte: "14.4" < "2400" < "300"
      {"speed:n", "edcfab"},
      {"-speed:n", "bacfde"},  // ties still in the order read
      {"speed:nr", "bacfde"},
      {"system", "cbefad"},
      {"system:f", "acbdef"},  // "_" after the capitals, as sort -f has it
      {"-system:f", "febdac"},
      {"-last_edited", "cbdefa"},
      {"-last_edited,-system", "cdbfea"},
      {"last_edited:r,system:f", "cbdefa"},
  };
  for (const Case& c : cases) {
    std::string expected;
    for (const char* letter = c.order; *letter != '\0'; ++letter)
      expected += Entry(static_cast<std::size_t>(*letter - 'a'));
    for (const std::string memory : {"", "400"}) {
      const ProgramRun run =
          Vorn({"-q", std::string("--sort=") + c.key, "-o", "s.bbs", "boards.bbs"}, memory);
      ASSERT_EQ(run.exit_code, 0) << c.key << run.error;
      EXPECT_EQ(ReadFile(dir_ / "s.bbs"), expected) << c.key << " " << memory;
    }
  }
}

// One key whatever its case, or one number however written; --diff pairs by them too.
TEST_F(SortKeys, CaseBlindAndNumericKeysMatchDoublesAndPairs) {
  std::string list;
  for (std::size_t i = 0; i < std::size(kRows); ++i) list += Entry(i);
  WriteFile(dir_ / "boards.bbs", list);
  const ProgramRun unique = Vorn({"--unique=system:f", "-o", "u.bbs", "boards.bbs"});
  ASSERT_EQ(unique.exit_code, 0) << unique.error;
  EXPECT_EQ(ReadFile(dir_ / "u.bbs"), Entry(0) + Entry(1) + Entry(4) + Entry(5));
  EXPECT_EQ(unique.error, "vorn: 2 doubles by system:f dropped, the first of each kept\n");
  const ProgramRun speeds =
      Vorn({"--unique=speed:n", "--show-doubles", "-o", "n.bbs", "boards.bbs"});
  ASSERT_EQ(speeds.exit_code, 0) << speeds.error;
  EXPECT_EQ(ReadFile(dir_ / "n.bbs"), Entry(0) + Entry(1) + Entry(2) + Entry(3) + Entry(4));
  EXPECT_NE(speeds.error.find("entry 6, a double of boards.bbs's entry 3 (speed:n 0300)"),
            std::string::npos)
      << speeds.error;
  // The system names of one edition in capitals: by system:f the same boards, each changed.
  std::string shouted;
  for (std::size_t i = 0; i < 2; ++i) {
    std::string system = kRows[i].system;
    for (char& c : system) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    shouted += EntryBytes({.phone = "555-010" + std::to_string(i),
                           .system = system,
                           .speed = kRows[i].speed,
                           .last_date = kRows[i].edited});
  }
  WriteFile(dir_ / "two.bbs", Entry(0) + Entry(1));
  WriteFile(dir_ / "shouted.bbs", shouted);
  const ProgramRun blind = Vorn({"--diff=system:f", "-t", "jsonl", "two.bbs", "shouted.bbs"});
  EXPECT_EQ(blind.exit_code, 1) << blind.error;
  EXPECT_EQ(blind.output.find("\"added\""), std::string::npos) << blind.output;
  EXPECT_NE(blind.output.find("\"changed\""), std::string::npos) << blind.output;
}

}  // namespace
}  // namespace vorn::testing
