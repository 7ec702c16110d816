// Wrong command lines of the new interface: each is status 2 and one line on standard error
// that names what is wrong, with nothing on standard output and nothing opened or made.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKeys =
    "(phone_digits, phone, system, sysop, description, speed, software, first_recorded, "
    "last_edited, added_by, parted by commas; -FIELD descending, FIELD:f case-blind, FIELD:n a "
    "number)";

TEST(WrongCommandLines, EachIsOneLineThatNamesWhatIsWrong) {
  TempDir dir;
  WriteFile(dir / "sample.bbs", ReadFile(VORN_EXAMPLES_DIR "/sample.bbs"));
  WriteFile(dir / "other.bbs", EntryBytes({}));
  struct Case {
    std::vector<std::string> arguments;
    std::string error;  // between "vorn: " and ". Try 'vorn --help'."
  };
  const Case cases[] = {
      // What the parse refuses, as GNU's tools word it.
      {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
      {{"--s", "sample.bbs"}, "option '--s' is ambiguous"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"sample.bbs", "-t"}, "option requires an argument -- 't'"},
      {{"--quiet=yes"}, "option '--quiet' doesn't allow an argument"},
      {{"-t", "c\\sv", "sample.bbs"},
       R"(unknown format 'c\\sv' for --to (list, raw, report, csv, tsv, jsonl, json))"},
      // An empty key is none, given after "=" as well as in a word of its own.
      {{"--unique=", "sample.bbs"}, "an empty key for --unique"},
      {{"--diff=", "sample.bbs", "other.bbs"}, "an empty key for --diff"},
      {{"--sort=", "sample.bbs"}, "an empty key for --sort"},
      {{"--sort", "", "sample.bbs"}, "an empty key for --sort"},
      {{"--unique=notes", "sample.bbs"}, std::string("--unique names no key: 'notes' ") + kKeys},
      {{"--sort=system,", "sample.bbs"}, std::string("--sort names no key: 'system,' ") + kKeys},
      {{"--diff=bogus", "sample.bbs", "other.bbs"}, "--diff names no key: 'bogus'"},
      {{"--sort=speed:x", "sample.bbs"}, std::string("--sort names no key: 'speed:x' ") + kKeys},
      {{"--sort=last_edited:f", "sample.bbs"},
       std::string("--sort names no key: 'last_edited:f' ") + kKeys},
      {{"--unique=--system", "sample.bbs"},
       std::string("--unique names no key: '--system' ") + kKeys},
      // Two jobs at once, named as given.
      {{"--check", "--diff", "sample.bbs"}, "--check and --diff do not go together"},
      {{"sample.bbs", "other.bbs", "--diff", "--check"}, "--diff and --check do not go together"},
      {{"--list-input-formats", "--list-output-formats"},
       "--list-input-formats and --list-output-formats do not go together"},
      // A stage where its job is not, and an option where its verb is not.
      {{"--check", "--unique=bogus", "sample.bbs"}, "--unique does not go with --check"},
      {{"--check", "--keep-last", "--unique", "sample.bbs"}, "--unique does not go with --check"},
      {{"--diff", "--sort=bogus", "sample.bbs", "other.bbs"}, "--sort does not go with --diff"},
      {{"--show-doubles", "-t", "csv", "sample.bbs"}, "--show-doubles goes with --unique"},
      {{"--keep-last", "-t", "csv", "sample.bbs"}, "--keep-last goes with --unique"},
      {{"--keep-last", "--sort=system", "-t", "csv", "sample.bbs"},
       "--keep-last goes with --unique"},
      {{"--keep=newest", "-t", "csv", "sample.bbs"}, "--keep goes with --unique"},
      {{"--keep=oldest", "--sort=system", "-t", "csv", "sample.bbs"}, "--keep goes with --unique"},
      {{"--unique", "--keep=latest", "sample.bbs"},
       "unknown choice 'latest' for --keep (first, last, newest, oldest)"},
      {{"--unique", "--keep", "Newest", "sample.bbs"},
       "unknown choice 'Newest' for --keep (first, last, newest, oldest)"},
      {{"--unique", "--keep=newest", "--keep=oldest", "sample.bbs"},
       "--keep is given twice: --keep=newest, then --keep=oldest"},
      {{"--unique", "--keep=first", "--keep-last", "sample.bbs"},
       "--keep is given twice: --keep=first, then --keep-last"},
      {{"--unique", "--keep-last", "--keep=newest", "sample.bbs"},
       "--keep is given twice: --keep-last, then --keep=newest"},
      {{"--doubles=d.jsonl", "-t", "csv", "sample.bbs"}, "--doubles goes with --unique"},
      {{"--unique", "--doubles=", "sample.bbs"}, "an empty name for --doubles"},
      {{"--unique", "--doubles", "-", "sample.bbs"}, "--doubles writes a file: give it a name"},
      {{"--texts", "-t", "csv", "sample.bbs"}, "--texts goes with --diff"},
      {{"--check", "--texts", "sample.bbs"}, "--texts goes with --diff"},
      {{"--diff", "-o", "x", "sample.bbs", "other.bbs"}, "--output does not go with --diff"},
      {{"--list-input-formats", "-t", "csv"}, "--to does not go with --list-input-formats"},
      {{"-q", "--list-output-formats"}, "--quiet does not go with --list-output-formats"},
      // An option given twice asks one thing or is wrong.
      {{"--unique=a", "--unique=b", "sample.bbs"},
       "--unique is given twice: --unique=a, then --unique=b"},
      {{"-t", "csv", "-o", "x.csv", "--to=jsonl", "sample.bbs"},
       "--to is given twice: --to=csv, then --to=jsonl"},
      {{"-o", "a.csv", "sample.bbs", "--out", "b.csv"},
       "--output is given twice: --output=a.csv, then --output=b.csv"},
      {{"--stamp=@0", "--stamp", "@1", "sample.bbs"},
       "--stamp is given twice: --stamp=@0, then --stamp=@1"},
      {{"--unique", "--unique=system", "sample.bbs"},
       "--unique is given twice: --unique, then --unique=system"},
      {{"--sort=System", "--sort=system,sysop", "sample.bbs"},
       "--sort is given twice: --sort=System, then --sort=system,sysop"},
      // Beside --help and --version too, a word that does not parse: a slip is not hidden.
      {{"--help", "--bogus"}, "unrecognized option '--bogus'"},
      {{"--version", "-t", "bogus"},
       "unknown format 'bogus' for --to (list, raw, report, csv, tsv, jsonl, json)"},
      {{"--help", "--unique="}, "an empty key for --unique"},
      {{"-e", "latin1", "--help"}, "unknown encoding 'latin1' (utf-8, cp437)"},
      {{"--help", "--sort"}, "option '--sort' requires an argument"},
      // Files a job does not take.
      {{"--diff", "sample.bbs"}, "--diff compares two lists: give OLD and NEW"},
      {{"--diff", "sample.bbs", "other.bbs", "other.bbs"},
       "--diff compares two lists: give OLD and NEW"},
      {{"--list-output-formats", "sample.bbs"}, "--list-output-formats takes no FILE"},
      // What a job finds wrong with its options before it opens anything.
      {{"--check", "-t", "csv", "sample.bbs"},
       "--check writes its verdicts as text, or with -t jsonl as JSON Lines"},
      // Verdicts under the name of a list, CSV or JSON, which other tools would take for one.
      {{"--check", "-o", "verdicts.csv", "sample.bbs"},
       "--check writes its verdicts as text or JSON Lines, but the name 'verdicts.csv' says CSV; "
       "give the verdicts a name such as verdicts.txt or verdicts.jsonl"},
      {{"--check", "-t", "jsonl", "-o", "verdicts.bbs", "sample.bbs"},
       "--check writes its verdicts as text or JSON Lines, but the name 'verdicts.bbs' says a "
       "list; give the verdicts a name such as verdicts.txt or verdicts.jsonl"},
      {{"--diff", "-t", "csv", "sample.bbs", "other.bbs"},
       "--diff writes its report as text, or with -t jsonl as JSON Lines"},
      // An option of the writers with an output it does not go with, by -t or by -o's name,
      // or where the output is the report or the list a conversion writes by default.
      {{"--lf", "-t", "jsonl", "sample.bbs"}, "--lf goes with -t csv or tsv, not jsonl"},
      {{"--lf", "-o", "out.json", "sample.bbs"}, "--lf goes with -t csv or tsv, not json"},
      {{"-t", "raw", "sample.bbs", "--lf"}, "--lf goes with -t csv or tsv, not raw"},
      {{"--lf", "sample.bbs"},
       "--lf goes with -t csv or tsv, and neither -t nor the name of -o says one"},
      {{"--no-areas", "-t", "csv", "sample.bbs"}, "--no-areas goes with -t jsonl or json, not csv"},
      {{"--no-areas", "-o", "out.bbs", "sample.bbs"},
       "--no-areas goes with -t jsonl or json, not list"},
      {{"--no-areas", "-t", "report", "--lf", "sample.bbs"},
       "--no-areas goes with -t jsonl or json, not report"},
      {{"--lf", "--no-areas", "-t", "csv", "sample.bbs"},
       "--no-areas goes with -t jsonl or json, not csv"},
      {{"--check", "--lf", "sample.bbs"}, "--lf does not go with --check"},
      {{"--diff", "--no-areas", "-t", "jsonl", "sample.bbs", "other.bbs"},
       "--no-areas does not go with --diff"},
      {{"--no", "sample.bbs"}, "option '--no' is ambiguous"},
      // Where each entry came from has room only in a format of named values; damaged entries
      // are what --check counts and --diff compares; --check goes on past an input already.
      {{"--source", "sample.bbs"},
       "--source goes with -t csv, tsv, jsonl or json, and neither -t nor the name of -o says "
       "one"},
      {{"--source", "-t", "list", "-o", "x", "sample.bbs"},
       "--source goes with -t csv, tsv, jsonl or json, not list"},
      {{"--source", "-o", "x.txt", "sample.bbs"},
       "--source goes with -t csv, tsv, jsonl or json, not raw"},
      {{"--source", "-t", "report", "sample.bbs"},
       "--source goes with -t csv, tsv, jsonl or json, not report"},
      {{"--source", "--sort=system", "-o", "x.bbs", "sample.bbs"},
       "--source goes with -t csv, tsv, jsonl or json, not list"},
      {{"--check", "--source", "sample.bbs"}, "--source does not go with --check"},
      {{"--diff", "--skip-damaged", "sample.bbs", "other.bbs"},
       "--skip-damaged does not go with --diff"},
      {{"--check", "--keep-going", "sample.bbs"}, "--keep-going does not go with --check"},
      {{"--diff", "--keep-going", "sample.bbs", "other.bbs"},
       "--keep-going does not go with --diff"},
      {{"--so", "-t", "csv", "sample.bbs"}, "option '--so' is ambiguous"},
      {{"-o", "out.xyz", "sample.bbs"},
       "the extension of 'out.xyz' names no format (.bbs, .txt, .csv, .tsv, .jsonl, .ndjson or "
       ".json "
       "do); give -t FORMAT"},
  };
  for (const Case& c : cases) {
    const std::string what = ::testing::PrintToString(c.arguments);
    RunOptions options;
    options.separate_error = true;
    const ProgramRun run = RunVorn(dir.path(), c.arguments, options);
    EXPECT_EQ(run.exit_code, 2) << what << ": " << run.error;
    EXPECT_EQ(run.error, "vorn: " + c.error + ". Try 'vorn --help'.\n") << what;
    EXPECT_EQ(run.output, "") << what;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2) << what;
  }
}

// What goes together, and an option given twice that asks the same both times (by what it
// means, however it is spelled), runs; --help and --version answer whatever else a line
// that parses asks for.
TEST(WrongCommandLines, WhatGoesTogetherRuns) {
  TempDir dir;
  WriteFile(dir / "sample.bbs", ReadFile(VORN_EXAMPLES_DIR "/sample.bbs"));
  RunOptions options;
  options.separate_error = true;
  const std::string csv = RunVorn(dir.path(), {"-q", "-t", "csv", "sample.bbs"}, options).output;
  ASSERT_NE(csv, "");
  const std::vector<std::string> same_lines[] = {
      {"-q", "-t", "csv", "--to=CSV", "sample.bbs"},
      {"-q", "--quiet", "-t", "csv", "-e", "utf8", "--encoding=UTF-8", "sample.bbs"},
      {"-q", "--unique", "--unique", "-t", "csv", "sample.bbs", "--keep-last", "--keep-last"},
      {"-q", "--unique", "-t", "csv", "sample.bbs", "--keep=last", "--keep-last", "--keep=last"},
      {"-q", "--skip-damaged", "--keep-going", "-t", "csv", "sample.bbs"},
  };
  for (const std::vector<std::string>& line : same_lines) {
    const ProgramRun run = RunVorn(dir.path(), line, options);
    EXPECT_EQ(run.exit_code, 0) << ::testing::PrintToString(line) << run.error;
    EXPECT_EQ(run.output, csv) << ::testing::PrintToString(line);
  }
  // A key is one value however it is spelled: the line asks what the key given once does.
  const std::vector<std::string> spelled[][2] = {
      {{"--unique=phone_digits", "--unique", "--unique=Phone-Digits"}, {"--unique"}},
      {{"--unique=system", "--unique=System"}, {"--unique=system"}},
      {{"--sort=Last_Edited, System", "--sort=last_edited,system", "--sort=LAST EDITED,system"},
       {"--sort=last_edited,system"}},
  };
  for (const auto& [twice, once] : spelled) {
    std::vector<std::string> line = twice;
    line.insert(line.end(), {"-q", "-t", "csv", "sample.bbs"});
    std::vector<std::string> alone = once;
    alone.insert(alone.end(), {"-q", "-t", "csv", "sample.bbs"});
    const ProgramRun run = RunVorn(dir.path(), line, options);
    EXPECT_EQ(run.exit_code, 0) << ::testing::PrintToString(line) << run.error;
    EXPECT_EQ(run.output, RunVorn(dir.path(), alone, options).output)
        << ::testing::PrintToString(line);
  }
  // A stage with the other stage it goes with.
  const ProgramRun both =
      RunVorn(dir.path(), {"-q", "--sort=system", "--unique", "-t", "csv", "sample.bbs"}, options);
  EXPECT_EQ(both.exit_code, 0) << both.error;
  EXPECT_TRUE(both.output.starts_with(csv.substr(0, csv.find('\n') + 1) +
                                      "1-209-555-4538,Aurora Borealis,"))
      << both.output;
  const std::string help = RunVorn(dir.path(), {"--help"}, options).output;
  for (const std::vector<std::string>& line :
       {std::vector<std::string>{"--check", "--diff", "--help"},
        std::vector<std::string>{"--unique=a", "--unique=b", "--help", "--version"},
        std::vector<std::string>{"--sort=nokey", "--help", "x.bbs", "--diff"}}) {
    const ProgramRun run = RunVorn(dir.path(), line, options);
    EXPECT_EQ(run.exit_code, 0) << ::testing::PrintToString(line);
    EXPECT_EQ(run.output, help) << ::testing::PrintToString(line);
  }
  EXPECT_TRUE(
      RunVorn(dir.path(), {"--diff", "--version", "x"}, options).output.starts_with("vorn 1.10\n"));
}

}  // namespace
}  // namespace vorn::testing
