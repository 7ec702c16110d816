// TSV as the command line knows it: named by -t and -f and by the extension .tsv, which is
// a claim checked against the content as every extension is, while a table parted by tabs
// without that name is CSV's by its content, as it always was; and the other names of the
// formats, which -f and -t take as the names themselves.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

class TsvAndNames : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "sample.bbs", ReadFile(VORN_EXAMPLES_DIR "/sample.bbs"));
  }
  ProgramRun Vorn(const std::vector<std::string>& arguments,
                  std::optional<std::string> input = std::nullopt) {
    RunOptions options;
    options.separate_error = true;
    options.input = std::move(input);
    options.extra_environment = {"TZ=UTC"};
    return RunVorn(dir_.path(), arguments, options);
  }
  std::string Quietly(const std::vector<std::string>& arguments) {
    std::vector<std::string> quiet{"-q"};
    quiet.insert(quiet.end(), arguments.begin(), arguments.end());
    const ProgramRun run = Vorn(quiet);
    EXPECT_EQ(run.exit_code, 0) << run.error;
    return run.output;
  }

  TempDir dir_;
};

TEST_F(TsvAndNames, TheExtensionIsAClaimTheContentIsCheckedAgainst) {
  const std::string tsv = Quietly({"-t", "tsv", "sample.bbs"});
  ASSERT_EQ(tsv.find("phone\tsystem\tsysop\t"), 0U) << tsv;
  EXPECT_EQ(Quietly({"-o", "-", "-t", "tsv", "sample.bbs"}), tsv);
  ASSERT_EQ(Vorn({"-q", "-o", "written.tsv", "sample.bbs"}).exit_code, 0);
  EXPECT_EQ(ReadFile(dir_ / "written.tsv"), tsv);  // -o's extension names it
  const std::string csv = Quietly({"-t", "csv", "sample.bbs"});
  const std::string jsonl = Quietly({"-t", "jsonl", "sample.bbs"});
  // What CSV carries of the list, which TSV carries too.
  WriteFile(dir_ / "sample.csv", csv);
  const std::string carried = Quietly({"-t", "list", "sample.csv"});
  for (const char* name : {"list.tsv", "LIST.TSV", "tabbed", "tabbed.csv"})
    WriteFile(dir_ / name, tsv);
  WriteFile(dir_ / "comma.tsv", csv);
  WriteFile(dir_ / "lines.tsv", jsonl);
  WriteFile(dir_ / "empty.tsv", "");
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> input;
    int exit_code;
    std::string verdict;  // of --check, with the same arguments
  };
  const Case cases[] = {
      {{"list.tsv"}, std::nullopt, 0, "list.tsv: tsv (by its extension), 30 entries, sound\n"},
      {{"LIST.TSV"}, std::nullopt, 0, "LIST.TSV: tsv (by its extension), 30 entries, sound\n"},
      // Without the name, a table parted by tabs is CSV's, read the same.
      {{"tabbed"}, std::nullopt, 0, "tabbed: csv (by its content), 30 entries, sound\n"},
      {{"-"}, tsv, 0, "standard input: csv (by its content), 30 entries, sound\n"},
      {{"tabbed.csv"}, std::nullopt, 0, "tabbed.csv: csv (by its extension), 30 entries, sound\n"},
      {{"-f", "tsv", "tabbed"}, std::nullopt, 0, "tabbed: tsv (by -f), 30 entries, sound\n"},
      {{"-f", "tsv"}, tsv, 0, "standard input: tsv (by -f), 30 entries, sound\n"},
      {{"empty.tsv"},
       std::nullopt,
       0,
       "empty.tsv: tsv (by its extension), 0 entries, empty inputs: 1\n  it is empty: it holds "
       "no entry\n"},
      {{"comma.tsv"},
       std::nullopt,
       54,
       "comma.tsv: not read, Bad File Mode. (not TSV: its first line, parted by tabs, names none "
       "of the columns; it looks like CSV: -f csv reads it)\n"},
      {{"lines.tsv"},
       std::nullopt,
       54,
       "lines.tsv: not read, Bad File Mode. (not TSV: its first line, parted by tabs, names none "
       "of the columns; it looks like JSON Lines: -f jsonl reads it)\n"},
      // An order is read as it says: CSV parted by commas is no TSV.
      {{"-f", "tsv", "comma.tsv"},
       std::nullopt,
       54,
       "comma.tsv: tsv (by -f), 0 entries, then Bad File Mode. (line 1: its header names none of "
       "the columns phone, system, sysop, description, speed, software, first_recorded, "
       "last_edited, added_by, parted by tabs); before it columns passed over: 1\n  the column "
       "\"phone,system,sysop,description,speed,software,first_recorded,las...\" is no field of "
       "a list\n"},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& argument : c.arguments) what += argument + " ";
    std::vector<std::string> convert{"-q", "-t", "list"};
    convert.insert(convert.end(), c.arguments.begin(), c.arguments.end());
    const ProgramRun run = Vorn(convert, c.input);
    EXPECT_EQ(run.exit_code, c.exit_code) << what << run.error;
    if (c.exit_code == 0 && c.verdict.find("0 entries") == std::string::npos) {
      EXPECT_TRUE(run.output == carried) << what;
    }
    std::vector<std::string> check{"--check"};
    check.insert(check.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(Vorn(check, c.input).output, c.verdict) << what;
  }
}

// What TSV does not carry (a length byte, filler past a text) is told as CSV tells it, in
// words that name TSV; the formula guard is CSV's, and told the same.
TEST_F(TsvAndNames, WhatTsvDoesNotCarryIsToldAsCsvTellsIt) {
  WriteFile(dir_ / "guarded.bbs", EntryBytes({.system = "=1+1"}) + EntryBytes({.system = "@x"}));
  const ProgramRun sample = Vorn({"-t", "tsv", "sample.bbs"});
  EXPECT_EQ(sample.exit_code, 0);
  EXPECT_EQ(sample.error,
            "vorn: sample.bbs: warning: 20 fields of 5 entries hold bytes past their text that "
            "TSV does not carry (the first: entry 4, phone); JSON Lines carries every byte\n");
  const ProgramRun guarded = Vorn({"-t", "tsv", "guarded.bbs"});
  EXPECT_EQ(guarded.exit_code, 0);
  EXPECT_NE(guarded.output.find("\t'=1+1\t"), std::string::npos) << guarded.output;
  EXPECT_EQ(guarded.error, Vorn({"-t", "csv", "guarded.bbs"}).error);
  EXPECT_NE(Vorn({"--no-formula-guard", "-t", "tsv", "guarded.bbs"}).output.find("\t=1+1\t"),
            std::string::npos);
  EXPECT_EQ(Vorn({"--strict", "-t", "tsv", "sample.bbs"}).exit_code, 54);
}

// ndjson is another name of jsonl and bbs of list, of either case, for -f and -t alike; the
// lists of formats, which scripts and the completion read, name each format once, by its name.
TEST_F(TsvAndNames, OtherNamesAreTakenAsTheNamesThemselves) {
  const std::string jsonl = Quietly({"-t", "jsonl", "sample.bbs"});
  const std::string list = ReadFile(dir_ / "sample.bbs");
  WriteFile(dir_ / "sample.jsonl", jsonl);
  EXPECT_EQ(Quietly({"-t", "ndjson", "sample.bbs"}), jsonl);
  EXPECT_EQ(Quietly({"--to=NDJSON", "sample.bbs"}), jsonl);
  EXPECT_EQ(Quietly({"-f", "bbs", "-t", "jsonl", "sample.bbs"}), jsonl);
  EXPECT_TRUE(Quietly({"-f", "ndjson", "-t", "bbs", "sample.jsonl"}) == list);
  EXPECT_TRUE(Quietly({"--from=BBS", "-t", "list", "sample.bbs"}) == list);
  EXPECT_EQ(Vorn({"--check", "-f", "ndjson", "sample.jsonl"}).output,
            "sample.jsonl: jsonl (by -f), 30 entries, sound\n");
  // A list under a text's name is refused whatever the list is called.
  const ProgramRun mismatched = Vorn({"-t", "bbs", "-o", "out.csv", "sample.bbs"});
  EXPECT_EQ(mismatched.exit_code, 2);
  EXPECT_EQ(mismatched.error,
            "vorn: -t list writes a binary list, but the name 'out.csv' says CSV; give the "
            "output a name of its format. Try 'vorn --help'.\n");
  EXPECT_EQ(Vorn({"--list-input-formats"}).output, "list\nraw\ncsv\ntsv\njsonl\njson\n");
  EXPECT_EQ(Vorn({"--list-output-formats"}).output, "list\nraw\nreport\ncsv\ntsv\njsonl\njson\n");
}

}  // namespace
}  // namespace vorn::testing
