// What other tools write of a list's CSV or JSON Lines, read back as the list it came from:
// Miller, csvkit, pandas and JavaScript, each as its users run it, their numbers, dates and
// separators as they write them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

TEST(OtherTools, WhatTheyWriteOfAListReadsBackAsTheList) {
  TempDir dir;
  WriteFile(dir / "sample.bbs", ReadFile(VORN_EXAMPLES_DIR "/sample.bbs"));
  RunOptions options;
  options.separate_error = true;
  options.extra_environment = {"TZ=UTC"};
  const auto vorn = [&](const std::vector<std::string>& arguments) {
    return RunVorn(dir.path(), arguments, options);
  };
  WriteFile(dir / "list.csv", vorn({"-q", "-t", "csv", "sample.bbs"}).output);
  WriteFile(dir / "list.jsonl", vorn({"-q", "-t", "jsonl", "sample.bbs"}).output);
  // What CSV carries of the list: each text as its length byte gives it.
  WriteFile(dir / "back.bbs", vorn({"-q", "-f", "csv", "-t", "list", "list.csv"}).output);
  const std::string expected = vorn({"-q", "-t", "csv", "back.bbs"}).output;
  ASSERT_NE(expected, "");

  // Debian's Python, where apt puts pandas.
  const std::string pandas =
      "/usr/bin/python3 -c 'import pandas as pd; d = pd.read_csv(\"list.csv\", "
      "parse_dates=[\"first_recorded\", \"last_edited\"], keep_default_na=False); ";
  struct Tool {
    const char* what;
    std::string command;  // makes `out`
    const char* out;
  };
  const Tool tools[] = {
      {"Miller, JSON", "mlr --icsv --ojson cat list.csv > out.json", "out.json"},
      {"Miller, JSON Lines", "mlr --icsv --ojsonl cat list.csv > out.jsonl", "out.jsonl"},
      {"Miller, TSV", "mlr --icsv --otsv cat list.csv > out.tsv", "out.tsv"},
      {"csvkit, JSON", "csvjson list.csv > out.json", "out.json"},
      {"csvkit, JSON Lines", "csvjson --stream list.csv > out.jsonl", "out.jsonl"},
      {"pandas, records", pandas + R"(d.to_json("out.json", orient="records", date_format="iso")')",
       "out.json"},
      {"pandas, lines",
       pandas + R"(d.to_json("out.jsonl", orient="records", lines=True, date_format="iso")')",
       "out.jsonl"},
      {"pandas, CSV with semicolons", pandas + R"(d.to_csv("out.csv", index=False, sep=";")')",
       "out.csv"},
      {"JavaScript, dates as Date",
       "node -e 'const fs = require(\"fs\"); const o = fs.readFileSync(\"list.jsonl\", "
       "\"utf8\").trim().split(\"\\n\").map(l => { const e = JSON.parse(l); delete e.areas; "
       "e.first_recorded = new Date(e.first_recorded + \"Z\"); e.last_edited = new "
       "Date(e.last_edited + \"Z\"); return e; }); fs.writeFileSync(\"out.json\", "
       "JSON.stringify(o, null, 2));'",
       "out.json"},
  };
  for (const Tool& tool : tools) {
    const std::string command = "cd " + dir.path().string() + " && " + tool.command;
    ASSERT_EQ(std::system(command.c_str()), 0) << tool.what;
    // Each recognised by its extension or its content (TSV as CSV parted by tabs).
    const ProgramRun run = vorn({"-t", "csv", tool.out});
    EXPECT_EQ(run.exit_code, 0) << tool.what << ": " << run.error;
    EXPECT_EQ(run.error, "") << tool.what;
    EXPECT_EQ(run.output, expected) << tool.what;
  }
}

// Text in Unicode's decomposed form (NFD, as macOS names files and some editors save), here
// as Python's unicodedata makes it: every accented letter of the table a letter and a
// combining mark. A list of every byte in every place reads back from it byte for byte.
TEST(OtherTools, DecomposedTextReadsBackAsTheListItCameFrom) {
  TempDir dir;
  std::string list;
  for (int byte = 0; byte < 256; ++byte) list += std::string(173, static_cast<char>(byte));
  WriteFile(dir / "list.bbs", list);
  RunOptions options;
  options.separate_error = true;
  options.extra_environment = {"TZ=UTC"};
  const ProgramRun jsonl = RunVorn(dir.path(), {"-o", "list.jsonl", "list.bbs"}, options);
  ASSERT_EQ(jsonl.exit_code, 0) << jsonl.error;
  const std::string command =
      "cd " + dir.path().string() +
      " && /usr/bin/python3 -c 'import unicodedata; t = open(\"list.jsonl\", "
      "encoding=\"utf-8\").read(); open(\"nfd.jsonl\", \"w\", "
      "encoding=\"utf-8\").write(unicodedata.normalize(\"NFD\", t))'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ASSERT_NE(ReadFile(dir / "nfd.jsonl"), ReadFile(dir / "list.jsonl"));  // decomposed indeed
  const ProgramRun back = RunVorn(dir.path(), {"-t", "list", "nfd.jsonl"}, options);
  EXPECT_EQ(back.exit_code, 0);
  EXPECT_TRUE(back.output == list) << "not the list it came from";
  // Its damaged entries (length bytes past their areas, entries of zero bytes) are told of
  // on the way back as on the way there, and nothing else is.
  std::string told_there = jsonl.error;
  for (std::size_t at = 0; (at = told_there.find("list.bbs", at)) != std::string::npos;)
    told_there.replace(at, 8, "nfd.jsonl");
  EXPECT_NE(told_there, "");
  EXPECT_EQ(back.error, told_there);
}

}  // namespace
}  // namespace vorn::testing
