// The writers' options as a user runs them: --lf, CSV and TSV whose rows end in LF alone,
// which awk and cut read without a CR at the end of the last field; --no-areas, JSON Lines
// and JSON without the member `areas`, which jq then never finds, the loss told once for
// each input, and what it writes read back as the texts of the list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

class WritersOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "sample.bbs", ReadFile(VORN_EXAMPLES_DIR "/sample.bbs"));
    // Entries as the import makes them: every text field holds its text alone.
    WriteFile(dir_ / "plain.bbs", EntryBytes({}) + EntryBytes({.phone = "555-0101"}));
  }
  ProgramRun Vorn(const std::vector<std::string>& arguments) {
    RunOptions options;
    options.separate_error = true;
    options.extra_environment = {"TZ=UTC"};
    return RunVorn(dir_.path(), arguments, options);
  }
  std::string Quietly(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "-q");
    const ProgramRun run = Vorn(arguments);
    EXPECT_EQ(run.exit_code, 0) << run.error;
    return run.output;
  }
  // What a shell command prints, run in the test's folder.
  std::string Shell(const std::string& command) {
    const std::string full = "cd '" + dir_.path().string() + "' && { " + command + "; } > shown";
    EXPECT_EQ(std::system(full.c_str()), 0) << command;
    return ReadFile(dir_ / "shown");
  }

  TempDir dir_;
};

std::string WithoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST_F(WritersOptions, LfEndsEachRowOfCsvAndTsvWithALineFeedAlone) {
  struct Case {
    std::vector<std::string> arguments;  // after --lf, writing `out`
    const char* format;                  // what the same line writes without --lf
    const char* out;
    const char* awk_separator;
  };
  const Case cases[] = {
      {{"-t", "csv", "-o", "lf.csv"}, "csv", "lf.csv", ","},
      {{"-t", "tsv", "-o", "lf.tsv"}, "tsv", "lf.tsv", "\\t"},
      // -o's name says the format.
      {{"-o", "named.csv"}, "csv", "named.csv", ","},
      {{"-o", "named.tsv"}, "tsv", "named.tsv", "\\t"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> line{"--lf"};
    line.insert(line.end(), c.arguments.begin(), c.arguments.end());
    line.emplace_back("sample.bbs");
    const ProgramRun run = Vorn(line);
    EXPECT_EQ(run.exit_code, 0) << c.out << ": " << run.error;
    // Told what it would be told without --lf: a line end is no loss.
    EXPECT_EQ(run.error, Vorn({"-t", c.format, "sample.bbs"}).error) << c.out;
    const std::string written = ReadFile(dir_ / c.out);
    const std::string with_cr_lf = Quietly({"-t", c.format, "sample.bbs"});
    ASSERT_NE(with_cr_lf.find("\r\n"), std::string::npos);
    EXPECT_EQ(written, WithoutCr(with_cr_lf)) << c.out;
    // awk sees the last field as its text, and no line that holds a CR.
    EXPECT_EQ(
        Shell("awk -F'" + std::string(c.awk_separator) + "' 'NR == 2 { print $NF }' " + c.out),
        "Sysop\n")
        << c.out;
    EXPECT_EQ(Shell(std::string("awk '/\\r/' ") + c.out), "") << c.out;
    // Read back, it is what the rows with CR LF give.
    WriteFile(dir_ / (std::string("cr_lf.") + c.format), with_cr_lf);
    EXPECT_EQ(Quietly({"-t", "list", c.out}),
              Quietly({"-t", "list", std::string("cr_lf.") + c.format}))
        << c.out;
  }
  // Through a pipe and with the stages, the same bytes.
  EXPECT_EQ(Quietly({"-t", "csv", "--lf", "--sort=system", "sample.bbs"}),
            WithoutCr(Quietly({"-t", "csv", "--sort=system", "sample.bbs"})));
}

TEST_F(WritersOptions, NoAreasLeavesOutTheAreasAndTellsItOnceForEachInput) {
  WriteFile(dir_ / "copy.bbs", ReadFile(dir_ / "sample.bbs"));
  const std::string told =
      ": warning: 20 fields of 5 entries hold bytes past their text, left out by --no-areas "
      "(the first: entry 4, phone); without --no-areas, JSON Lines and JSON carry every byte\n";
  struct Case {
    const char* format;
    const char* out;
    const char* objects;  // jq's words for each object of `out`
  };
  const Case cases[] = {
      {"jsonl", "out.jsonl", "."},
      {"json", "out.json", ".[]"},
  };
  for (const Case& c : cases) {
    const ProgramRun run =
        Vorn({"--no-areas", "-t", c.format, "-o", c.out, "sample.bbs", "copy.bbs"});
    EXPECT_EQ(run.exit_code, 0) << c.format << ": " << run.error;
    EXPECT_EQ(run.error,
              std::string("vorn: sample.bbs").append(told).append("vorn: copy.bbs").append(told))
        << c.format;
    // Without it, the sample's five entries carry their areas.
    WriteFile(dir_ / "whole", Quietly({"-t", c.format, "sample.bbs"}));
    const std::string count = "jq '" + std::string(c.objects) + " | select(has(\"areas\"))' ";
    EXPECT_EQ(Shell(count + "whole | jq -s length"), "5\n") << c.format;
    EXPECT_EQ(Shell(count + c.out + " | jq -s length"), "0\n") << c.format;
    EXPECT_EQ(
        Shell("jq -c '" + std::string(c.objects) + " | keys_unsorted' " + c.out + " | sort -u"),
        R"(["phone","system","sysop","description","speed","software","first_recorded",)"
        R"("last_edited","added_by"])"
        "\n")
        << c.format;
    // Read back, it gives each text as the reader saw it, and tells of nothing: the list
    // that CSV gives back.
    const ProgramRun back = Vorn({"-o", "back.bbs", c.out});
    EXPECT_EQ(back.exit_code, 0) << c.format << ": " << back.error;
    EXPECT_EQ(back.error, "") << c.format;
    const ProgramRun diff = Vorn({"--diff", "--texts", "sample.bbs", "back.bbs"});
    EXPECT_EQ(diff.exit_code, 1) << c.format << ": " << diff.output;  // the copy's added
    EXPECT_TRUE(diff.output.ends_with("0 removed, 30 added, 0 changed, 30 the same\n"))
        << c.format << ": " << diff.output;
    WriteFile(dir_ / "both.csv", Quietly({"-t", "csv", "sample.bbs", "copy.bbs"}));
    EXPECT_TRUE(ReadFile(dir_ / "back.bbs") == Quietly({"-t", "list", "both.csv"})) << c.format;
  }
  // Entries that hold their texts alone lose nothing: the same bytes, and no word.
  for (const char* format : {"jsonl", "json"}) {
    const ProgramRun run = Vorn({"--no-areas", "-t", format, "plain.bbs"});
    EXPECT_EQ(run.exit_code, 0) << format;
    EXPECT_EQ(run.error, "") << format;
    EXPECT_EQ(run.output, Quietly({"-t", format, "plain.bbs"})) << format;
  }
  // A loss, so --strict refuses it before the entry that has one is written.
  const ProgramRun strict =
      Vorn({"--strict", "--no-areas", "-o", "strict.jsonl", "plain.bbs", "sample.bbs"});
  EXPECT_EQ(strict.exit_code, 54) << strict.error;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "strict.jsonl"));
  EXPECT_EQ(Quietly({"--no-areas", "-t", "jsonl", "sample.bbs"}),
            Quietly({"--no-areas", "-t", "ndjson", "sample.bbs"}));
}

}  // namespace
}  // namespace vorn::testing
