// What other tools write of a list's CSV, TSV or JSON Lines, read back as the list it came
// from, and what they read of vorn's: Miller, csvkit, pandas, SQLite, JavaScript and
// LibreOffice, each as its users run it, their numbers, dates, separators and headers as
// they write them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/entry_bytes.h"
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
      {"pandas, TSV", pandas + R"(d.to_csv("out.tsv", index=False, sep="\t")')", "out.tsv"},
      {"csvkit, TSV", "csvformat -T list.csv > out.tsv", "out.tsv"},
      {"SQLite, tabs",
       "sqlite3 :memory: '.import --csv list.csv t' '.headers on' '.mode tabs' 'SELECT * FROM t'"
       " > out.tsv",
       "out.tsv"},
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
    // Each recognised by its extension, its claim checked against its content.
    const ProgramRun run = vorn({"-t", "csv", tool.out});
    EXPECT_EQ(run.exit_code, 0) << tool.what << ": " << run.error;
    EXPECT_EQ(run.error, "") << tool.what;
    EXPECT_EQ(run.output, expected) << tool.what;
  }
}

// Texts that TSV's readers part ways over: quotes at a text's start, after blanks and
// inside it, backslashes that look like escapes, commas, the bytes of a tab and of line ends,
// letters of code page 437, formulas, and empty texts.
std::string ListOfTextsTablesPartOver() {
  return EntryBytes({.phone = "555-0001",
                     .system = "\"Q\" BBS",
                     .sysop = "He said \"hi\"",
                     .description = "C:\\temp\\new",
                     .speed = "2400",
                     .software = "\"x\""}) +
         EntryBytes({.phone = "=1+1",
                     .system = "@home",
                     .sysop = "-5 below",
                     .description = "'=x",
                     .speed = "+1",
                     .software = "'\"x"}) +
         EntryBytes({.phone = "tab\there",
                     .system = "cr\rlf\nend",
                     .sysop = "caf\x82 \xC9\xCD\xBB",
                     .description = "a,b;c|d",
                     .speed = "14.4",
                     .software = R"(\t\n\\)"}) +
         EntryBytes({.phone = "",
                     .system = "",
                     .sysop = "",
                     .description = "",
                     .speed = "",
                     .software = ""}) +
         EntryBytes({.phone = "  \"lead",
                     .system = "trail\"",
                     .sysop = "\"\"",
                     .description = "\"",
                     .speed = "'",
                     .software = "\\"});
}

// The six texts of each entry, a JSON array a line, as jq -c writes it.
constexpr const char* kTextsOfEachRow =
    R"(jq -c '[.phone, .system, .sysop, .description, .speed, .software] | map(tostring)')";

// What vorn writes as TSV, each of the readers of TSV its users run reads as the texts they
// are, as vorn's own JSON Lines has them. Miller's TSV reader takes a backslash before t, n,
// r or another backslash for an escape and knows no quotes, so it reads every other text as
// meant; its CSV reader parted by tabs, with --lazy-quotes, reads them all.
TEST(OtherTools, TheirReadersOfTsvReadVornsAsMeant) {
  TempDir dir;
  WriteFile(dir / "edge.bbs", ListOfTextsTablesPartOver());
  const std::string in_dir = "cd " + dir.path().string() + " && ";
  const auto shell = [&](const std::string& command) {
    return std::system((in_dir + command).c_str());
  };
  ASSERT_EQ(shell(VornBinary() + " -q --no-formula-guard -t tsv edge.bbs > edge.tsv"), 0);
  ASSERT_EQ(shell(VornBinary() + " -q -t jsonl edge.bbs | " + kTextsOfEachRow + " > texts"), 0);
  const std::string texts = ReadFile(dir / "texts");
  ASSERT_EQ(std::count(texts.begin(), texts.end(), '\n'), 5) << texts;

  const std::string columns =
      "[\"phone\", \"system\", \"sysop\", \"description\", \"speed\", "
      "\"software\"]";
  struct Tool {
    const char* what;
    std::string command;  // writes `out`, the texts of each row a line
  };
  const Tool tools[] = {
      {"pandas",
       "/usr/bin/python3 -c 'import json, pandas as pd; d = pd.read_csv(\"edge.tsv\", "
       "sep=\"\\t\", dtype=str, keep_default_na=False); [print(json.dumps(r)) for r in d[" +
           columns + "].values.tolist()]' | jq -c . > out"},
      {"csvkit", "csvjson -t -I --blanks edge.tsv | jq -c '.[]' | " + std::string(kTextsOfEachRow) +
                     " > out"},
      {"SQLite",
       "sqlite3 :memory: '.mode tabs' '.import edge.tsv t' '.mode json' 'SELECT * FROM t'"
       " | jq -c '.[]' | " +
           std::string(kTextsOfEachRow) + " > out"},
      {"Miller, CSV parted by tabs",
       "mlr --icsv --ifs tab --lazy-quotes --infer-none --ojsonl cat edge.tsv | " +
           std::string(kTextsOfEachRow) + " > out"},
  };
  for (const Tool& tool : tools) {
    ASSERT_EQ(shell(tool.command), 0) << tool.what;
    EXPECT_EQ(ReadFile(dir / "out"), texts) << tool.what;
  }

  // Miller's TSV, text by text.
  ASSERT_EQ(shell("mlr --itsv --infer-none --ojsonl cat edge.tsv | " +
                  std::string(kTextsOfEachRow) + " > out"),
            0);
  ASSERT_EQ(shell(std::string("jq -c '.[]' texts > expected_texts && jq -c '.[]' out > "
                              "miller_texts")),
            0);
  const std::string expected = ReadFile(dir / "expected_texts");
  const std::string miller = ReadFile(dir / "miller_texts");
  std::size_t at = 0;
  std::size_t miller_at = 0;
  int compared = 0;
  while (at < expected.size() && miller_at < miller.size()) {
    const std::string text = expected.substr(at, expected.find('\n', at) - at);
    const std::string read = miller.substr(miller_at, miller.find('\n', miller_at) - miller_at);
    at += text.size() + 1;
    miller_at += read.size() + 1;
    // As JSON: "\"..." begins with a quote; \\t \\n \\r \\\\ are a backslash before them.
    const std::size_t first = text.find_first_not_of(' ', 1);
    const bool quoted = text.compare(first, 2, "\\\"") == 0;
    bool escape = false;
    for (const char* sequence : {R"(\\t)", R"(\\n)", R"(\\r)", R"(\\\\)"}) {
      escape = escape || text.find(sequence) != std::string::npos;
    }
    if (quoted || escape) continue;
    EXPECT_EQ(read, text);
    ++compared;
  }
  EXPECT_EQ(compared, 23);  // of the 30: all but those seven
}

// What the writers of TSV that quote nothing write (Miller's TSV, SQLite's tabs), vorn reads
// back as the texts they were: a quote that begins a text stands as it is, closed or not.
// A text of two quotes alone is the one they write as a quoted field would be.
TEST(OtherTools, TheirTsvThatQuotesNothingReadsBackAsTheTexts) {
  TempDir dir;
  WriteFile(dir / "quotes.bbs", EntryBytes({.phone = "555-0001",
                                            .system = "\"Q\" BBS",
                                            .sysop = "He said \"hi\"",
                                            .description = "\"Best BBS",
                                            .speed = "\"",
                                            .software = "\"x\""}) +
                                    EntryBytes({.phone = "555-0002",
                                                .system = "  \"lead",
                                                .sysop = "trail\"",
                                                .description = R"("a""b")",
                                                .speed = "",
                                                .software = "\"\""}));
  const std::string in_dir = "cd " + dir.path().string() + " && ";
  const auto shell = [&](const std::string& command) {
    return std::system((in_dir + command).c_str());
  };
  const std::string vorn = VornBinary() + " -q --no-formula-guard ";
  ASSERT_EQ(shell(vorn + "-t jsonl quotes.bbs | " + kTextsOfEachRow + " > texts"), 0);
  ASSERT_EQ(shell(vorn + "-t csv quotes.bbs > quotes.csv"), 0);
  struct Tool {
    const char* what;
    std::string command;  // writes out.tsv
  };
  const Tool tools[] = {
      {"Miller", vorn + "-t jsonl quotes.bbs | mlr --ijsonl --otsv cat > out.tsv"},
      {"SQLite",
       "sqlite3 :memory: '.import --csv quotes.csv t' '.headers on' '.mode tabs' "
       "'SELECT * FROM t' > out.tsv"},
  };
  std::string expected = ReadFile(dir / "texts");
  // Two quotes alone, and a quote that begins a text holding two together and ends it, are
  // quoted fields as the writers that quote write them: read as such.
  for (const auto& [text, read] : {std::pair<std::string, std::string>{R"(,"\"\""])", R"(,""])"},
                                   {R"("\"a\"\"b\"")", R"("a\"b")"}}) {
    const std::size_t at = expected.find(text);
    ASSERT_NE(at, std::string::npos) << expected;
    expected.replace(at, text.size(), read);
  }
  for (const Tool& tool : tools) {
    ASSERT_EQ(shell(tool.command), 0) << tool.what;
    ASSERT_EQ(shell(vorn + "-f tsv -t jsonl out.tsv | " + kTextsOfEachRow + " > out"), 0);
    EXPECT_EQ(ReadFile(dir / "out"), expected) << tool.what;
  }
}

// A spreadsheet opens TSV as it opens CSV: LibreOffice reads every text of vorn's TSV as
// it reads the same list's CSV, guarded formulas and all, and each as meant. (Run where
// LibreOffice is installed.)
TEST(OtherTools, LibreOfficeReadsVornsTsvAsItsCsv) {
  if (std::system("command -v soffice > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  }
  TempDir dir;
  WriteFile(dir / "edge.bbs", ListOfTextsTablesPartOver());
  const std::string in_dir = "cd " + dir.path().string() + " && ";
  const auto shell = [&](const std::string& command) {
    return std::system((in_dir + command).c_str());
  };
  ASSERT_EQ(shell(VornBinary() + " -q -o edge.tsv edge.bbs && " + VornBinary() +
                  " -q -o edge.csv edge.bbs"),
            0);
  // Its own profile, so that it runs beside any other; its CSV written back with commas.
  const std::string soffice = "soffice -env:UserInstallation=file://" + dir.path().string() +
                              "/profile --headless --convert-to \"csv:Text - txt - csv "
                              "(StarCalc):44,34,76,1\" ";
  ASSERT_EQ(shell(soffice + "--infilter=CSV:9,34,76,1 --outdir tsv edge.tsv > /dev/null 2>&1"), 0);
  ASSERT_EQ(shell(soffice + "--infilter=CSV:44,34,76,1 --outdir csv edge.csv > /dev/null 2>&1"), 0);
  const std::string from_tsv = ReadFile(dir / "tsv" / "edge.csv");
  EXPECT_EQ(from_tsv, ReadFile(dir / "csv" / "edge.csv"));
  // Its CSV as vorn reads it back: the list, but for the guard's apostrophes, which a
  // spreadsheet keeps, and the numbers it made of the speeds.
  WriteFile(dir / "office.csv", from_tsv);
  ASSERT_EQ(shell(VornBinary() + " -q --no-formula-guard -t jsonl office.csv | " + kTextsOfEachRow +
                  " > office && " + VornBinary() + " -q -t jsonl edge.bbs | " + kTextsOfEachRow +
                  " > texts"),
            0);
  const std::string texts = ReadFile(dir / "texts");
  std::string expected;
  for (std::size_t at = 0; at < texts.size();) {
    const std::size_t end = texts.find('\n', at) + 1;
    std::string line = texts.substr(at, end - at);
    if (line.starts_with("[\"=1+1\"")) {
      line = R"(["'=1+1","'@home","'-5 below","''=x","'+1","'\"x"])"
             "\n";
    }
    expected += line;
    at = end;
  }
  EXPECT_EQ(ReadFile(dir / "office"), expected);
}

// An edit made in another tool to the JSON Lines or JSON of a list sticks, in an entry whose
// fields carry their areas too: the edited field is its new text by the write rule, and
// every other byte of the list is as it was. DuckDB's edit is a file it wrote (the areas an
// entry lacks as null, dates with a blank), made from `vorn -t jsonl examples/sample.bbs` by
//   CREATE TABLE t AS SELECT * FROM read_json('sample.jsonl');
//   UPDATE t SET sysop = 'P. Raman' WHERE phone = '1-747-555-6198';
//   COPY t TO 'sample_edited_in_duckdb.jsonl' (FORMAT JSON);
TEST(OtherTools, EditsMadeInThemStick) {
  TempDir dir;
  const std::string sample = ReadFile(VORN_EXAMPLES_DIR "/sample.bbs");
  WriteFile(dir / "sample.bbs", sample);
  WriteFile(dir / "duckdb.jsonl", ReadFile(VORN_FIXTURES_DIR "/sample_edited_in_duckdb.jsonl"));
  RunOptions options;
  options.separate_error = true;
  options.extra_environment = {"TZ=UTC"};
  const auto vorn = [&](const std::vector<std::string>& arguments) {
    return RunVorn(dir.path(), arguments, options);
  };
  WriteFile(dir / "list.jsonl", vorn({"-q", "-t", "jsonl", "sample.bbs"}).output);
  WriteFile(dir / "list.json", vorn({"-q", "-t", "json", "sample.bbs"}).output);
  // The fourth entry, whose fields carry NUL filler in their areas.
  std::string expected = sample;
  const std::string sysop = "P. Raman";
  expected[3 * 173 + 52] = static_cast<char>(sysop.size());
  expected.replace(3 * 173 + 53, 30, sysop + std::string(30 - sysop.size(), ' '));
  ASSERT_NE(expected, sample);

  const std::string pandas = "/usr/bin/python3 -c 'import pandas as pd; ";
  struct Tool {
    const char* what;
    std::string command;  // makes `out`, unless it is already there
    const char* out;
  };
  const Tool tools[] = {
      {"jq",
       R"(jq -c 'if .phone=="1-747-555-6198" then .sysop="P. Raman" else . end' list.jsonl)"
       " > out.jsonl",
       "out.jsonl"},
      {"jq, an array",
       R"(jq 'map(if .phone=="1-747-555-6198" then .sysop="P. Raman" else . end)')"
       " list.json > out.json",
       "out.json"},
      {"Miller",
       R"(mlr --ijsonl --ojsonl put 'if ($phone == "1-747-555-6198") {)"
       R"( $sysop = "P. Raman" }' list.jsonl > out.jsonl)",
       "out.jsonl"},
      {"pandas, lines",
       pandas + R"(d = pd.read_json("list.jsonl", lines=True, dtype=False); )"
                R"(d.loc[d.phone == "1-747-555-6198", "sysop"] = "P. Raman"; )"
                R"(d.to_json("out.jsonl", orient="records", lines=True)')",
       "out.jsonl"},
      {"pandas, records",
       pandas + R"(d = pd.read_json("list.json", dtype=False); )"
                R"(d.loc[d.phone == "1-747-555-6198", "sysop"] = "P. Raman"; )"
                R"(d.to_json("out.json", orient="records", force_ascii=False)')",
       "out.json"},
      {"DuckDB", "", "duckdb.jsonl"},
  };
  for (const Tool& tool : tools) {
    if (!tool.command.empty()) {
      const std::string command = "cd " + dir.path().string() + " && " + tool.command;
      ASSERT_EQ(std::system(command.c_str()), 0) << tool.what;
    }
    const ProgramRun back = vorn({"-o", "edited.bbs", tool.out});
    EXPECT_EQ(back.exit_code, 0) << tool.what << ": " << back.error;
    EXPECT_EQ(back.error, "") << tool.what;
    EXPECT_TRUE(ReadFile(dir / "edited.bbs") == expected) << tool.what;
    const ProgramRun diff = vorn({"--diff", "sample.bbs", "edited.bbs"});
    EXPECT_EQ(diff.exit_code, 1) << tool.what;
    EXPECT_NE(diff.output.find("    sysop: \"Priya Raman\" -> \"P. Raman\"\n"
                               "0 removed, 0 added, 1 changed, 29 the same\n"),
              std::string::npos)
        << tool.what << ": " << diff.output;
  }
}

// A spreadsheet made from the report names its columns by the report's labels; other lists
// spell the names in their own ways. Each such header reads as the writer's own, from a file
// and from a pipe (recognised by its first line).
TEST(OtherTools, HeadersOfLabelsAndOtherSpellingsNameTheFields) {
  TempDir dir;
  WriteFile(dir / "sample.bbs", ReadFile(VORN_EXAMPLES_DIR "/sample.bbs"));
  RunOptions options;
  options.separate_error = true;
  options.extra_environment = {"TZ=UTC"};
  const auto vorn = [&](const std::vector<std::string>& arguments,
                        std::optional<std::string> input = std::nullopt) {
    options.input = std::move(input);
    return RunVorn(dir.path(), arguments, options);
  };
  const std::string csv = vorn({"-q", "-t", "csv", "sample.bbs"}).output;
  const std::string rows = csv.substr(csv.find('\n') + 1);
  const std::string expected = vorn({"-q", "-t", "list"}, csv).output;
  ASSERT_NE(expected, "");
  // The labels of the report's first block, in their order, which is the columns'.
  const std::string report = vorn({"-q", "-t", "report", "sample.bbs"}).output;
  std::string labels;
  for (std::size_t at = 0; at < report.size() && report[at] != '\n';) {
    const std::size_t end = report.find('\n', at);
    labels += (labels.empty() ? "" : ",") + report.substr(at, report.find(": ", at) - at);
    at = end + 1;
  }
  ASSERT_EQ(labels,
            "Phone Number,System Name,Sysop Name,Description,Max Modem Speed,Software,"
            "First date recorded,Last date edited,Added by");
  const char* const headers[] = {
      labels.c_str(),
      "PHONE,System,SysOp,DESCRIPTION,Speed,SOFTWARE,FirstRecorded,LastEdited,AddedBy",
      "phone-number,bbs-name,sysop-name,description,baud,bbs-software,first-date-recorded,"
      "last-date-edited,added-by",
  };
  for (const char* header : headers) {
    WriteFile(dir / "named.csv", std::string(header) + "\r\n" + rows);
    const ProgramRun file = vorn({"-t", "list", "named.csv"});
    EXPECT_EQ(file.exit_code, 0) << header << ": " << file.error;
    EXPECT_EQ(file.error, "") << header;
    EXPECT_TRUE(file.output == expected) << header;
    const ProgramRun pipe = vorn({"-t", "list"}, ReadFile(dir / "named.csv"));
    EXPECT_EQ(pipe.exit_code, 0) << header << ": " << pipe.error;
    EXPECT_TRUE(pipe.output == expected) << header;
  }
}

// Miller writes a header again, after an empty line, where the records' members change (jq
// took some away); `cat` of two CSV files has the first header again. Each reads as the
// entries it holds, a warning naming the header, and no entry made of the names.
TEST(OtherTools, HeadersAgainAmongTheRowsAreReadAsHeaders) {
  TempDir dir;
  WriteFile(dir / "sample.bbs", ReadFile(VORN_EXAMPLES_DIR "/sample.bbs"));
  RunOptions options;
  options.separate_error = true;
  options.extra_environment = {"TZ=UTC"};
  const auto vorn = [&](const std::vector<std::string>& arguments) {
    return RunVorn(dir.path(), arguments, options);
  };
  const std::string command =
      "cd " + dir.path().string() + R"( && vorn() { "$VORN" "$@"; } && VORN=)" + VornBinary() +
      " && vorn -q -t jsonl sample.bbs | jq -c 'del(.areas) | if (.phone | test(\"[05]$\")) "
      "then del(.speed, .software) else . end' > edited.jsonl"
      " && mlr --ijsonl --ocsv cat edited.jsonl > edited.csv"
      " && vorn -q -t csv sample.bbs > a.csv && cat a.csv a.csv > twice.csv";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string miller = ReadFile(dir / "edited.csv");
  ASSERT_EQ(miller.find("phone,system,sysop,description,first_recorded"), 0U) << miller;
  const ProgramRun edited = vorn({"--stamp=@0", "-t", "list", "edited.csv"});
  EXPECT_EQ(edited.exit_code, 0) << edited.error;
  EXPECT_EQ(edited.error.substr(0, edited.error.find('\n') + 1),
            "vorn: edited.csv: warning: line 4: a header again (phone, system, sysop, "
            "description, speed, software, first_recorded, last_edited, added_by), the rows "
            "after it read by its names\n");
  EXPECT_NE(edited.error.find("edited.csv: warning: 6 more headers again among the rows\n"),
            std::string::npos)
      << edited.error;
  EXPECT_TRUE(edited.output == vorn({"-q", "--stamp=@0", "-t", "list", "edited.jsonl"}).output);

  const ProgramRun twice = vorn({"-t", "list", "twice.csv"});
  EXPECT_EQ(twice.exit_code, 0) << twice.error;
  const std::string once = vorn({"-q", "-t", "list", "a.csv"}).output;
  EXPECT_TRUE(twice.output == once + once);
  EXPECT_NE(twice.error.find("twice.csv: warning: line 32: a header again (phone, system, sysop, "
                             "description, speed, software, first_recorded, last_edited, "
                             "added_by), the rows after it read by its names"),
            std::string::npos)
      << twice.error;
  // --strict refuses it, as it refuses every warning.
  EXPECT_EQ(vorn({"--strict", "-t", "list", "twice.csv"}).exit_code, 54);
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
