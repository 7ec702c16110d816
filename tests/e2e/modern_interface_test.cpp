// The command line of today's converters, end to end: every format to every other, pipes,
// lossless round trips, independent readers of what it writes, warnings, messages and
// exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

const char* const kReadable[] = {"list", "raw", "csv", "jsonl", "json"};
const char* const kWritable[] = {"list", "raw", "csv", "jsonl", "json", "report"};

// A few entries that hold everything a field may: bytes of every kind, length bytes past
// their areas, filler other than blanks, the stamps' extremes, quotes and commas, and texts
// a spreadsheet would run as formulas.
std::string HostileList() {
  std::string list;
  EntryFields plain;
  list += EntryBytes(plain);
  EntryFields quoted;
  quoted.system = R"(Harbor, "the" \board\)";
  quoted.sysop = "Caf\x82 na\x8bve \xfa\x01\x7f";
  quoted.first_date = -2147483647 - 1;
  quoted.last_date = 2147483647;
  list += EntryBytes(quoted);
  EntryFields zeros;
  zeros.filler = '\0';
  zeros.phone = "1-555-0199\r\n\x1a";
  zeros.phone_length = 250;
  zeros.first_date = -1;
  list += EntryBytes(zeros);
  EntryFields leftover;
  leftover.description = "Old text still in the area";
  leftover.phone_length = 3;
  list += EntryBytes(leftover);
  EntryFields formulas;
  formulas.system = "=A1&A1";
  formulas.sysop = "''@x";
  formulas.description = R"(=HYPERLINK("x","y"))";
  formulas.speed = "-123";
  formulas.added_by = "\t=1";
  list += EntryBytes(formulas);
  std::string all(173, '\0');
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<char>(255 - i);
  list += all;
  return list;
}

class ModernInterface : public ::testing::Test {
 protected:
  ProgramRun Vorn(const std::vector<std::string>& arguments,
                  std::optional<std::string> input = std::nullopt, bool frozen = false) {
    RunOptions options;
    options.separate_error = true;
    options.input = std::move(input);
    options.extra_environment = {"TZ=UTC"};
    // The import's stamp, the same in every run.
    if (frozen) options.prefix = {"faketime", "-f", "2026-12-22 00:00:00"};
    return RunVorn(dir_.path(), arguments, options);
  }
  // What vorn writes in `format` from the list `list`, from standard input to standard output.
  std::string Converted(const std::string& list, const std::string& format) {
    const ProgramRun run = Vorn({"-t", format}, list);
    EXPECT_EQ(run.exit_code, 0) << format << ": " << run.error;
    return run.output;
  }

  TempDir dir_;
};

TEST_F(ModernInterface, ConvertsFromEveryFormatToEveryOther) {
  VORN_SKIP_WITHOUT_PRELOAD();  // faketime holds the import's clock
  // Each format's file made from the same list; every pair, and the same text reached
  // through the list, must agree.
  for (const std::string& list : {ReadFile(VORN_EXAMPLES_DIR "/sample.bbs"), HostileList()}) {
    std::map<std::string, std::string> as;
    for (const char* from : kReadable) as[from] = Converted(list, from);
    for (const char* from : kReadable) {
      const std::string through_list = Vorn({"-f", from, "-t", "list"}, as[from], true).output;
      for (const char* to : kWritable) {
        const ProgramRun direct = Vorn({"-f", from, "-t", to}, as[from], true);
        EXPECT_EQ(direct.exit_code, 0) << from << " to " << to << ": " << direct.error;
        EXPECT_EQ(direct.output, Vorn({"-t", to}, through_list).output) << from << " to " << to;
      }
    }
    // What text carries of a list comes back.
    EXPECT_EQ(Vorn({"-f", "jsonl", "-t", "list"}, as["jsonl"]).output, list);
    EXPECT_EQ(Vorn({"-f", "json", "-t", "list"}, as["json"]).output, list);
    EXPECT_EQ(Converted(Vorn({"-f", "raw", "-t", "list"}, as["raw"]).output, "raw"), as["raw"]);
  }
}

TEST_F(ModernInterface, IndependentReadersFindWhatTheListHolds) {
  const std::string list = ReadFile(VORN_EXAMPLES_DIR "/sample.bbs") + HostileList();
  WriteFile(dir_ / "list.bbs", list);
  const char* const formats[] = {"csv", "jsonl", "report", "raw", "json"};
  for (const char* format : formats) {
    WriteFile(dir_ / (std::string("out.") + format), Converted(list, format));
  }
  const std::string command = "python3 " VORN_E2E_DIR "/check_formats.py " +
                              (dir_ / "list.bbs").string() + " " + (dir_ / "out.csv").string() +
                              " " + (dir_ / "out.jsonl").string() + " " +
                              (dir_ / "out.report").string() + " " + (dir_ / "out.raw").string() +
                              " " + (dir_ / "out.json").string();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(ModernInterface, JsonLinesGiveBackAnyListByteForByte) {
  std::mt19937 random(1996);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string list(std::size_t{173} * 3000, '\0');
  for (char& c : list) c = static_cast<char>(byte(random));
  // Every byte value in every position of an entry, somewhere.
  for (std::size_t i = 0; i < std::size_t{173} * 256; ++i) list[i] = static_cast<char>(i / 173);
  const std::string jsonl = Converted(list, "jsonl");
  EXPECT_EQ(Vorn({"-f", "jsonl", "-t", "list"}, jsonl).output, list);
  EXPECT_EQ(Vorn({"-f", "json", "-t", "list"}, Converted(list, "json")).output, list);
}

// The same array as other tools write it, read back as the list it came from: jq -s
// pretty-printed and on one line, Python's json module indented with every character
// escaped.
TEST_F(ModernInterface, JsonArraysAsOtherToolsWriteThemGiveBackTheList) {
  const std::string list = ReadFile(VORN_EXAMPLES_DIR "/sample.bbs") + HostileList();
  WriteFile(dir_ / "list.jsonl", Converted(list, "jsonl"));
  const char* const tools[] = {
      "jq -s . list.jsonl > other.json",
      "jq -c -s . list.jsonl > other.json",
      ("python3 -c 'import json, sys; json.dump([json.loads(l) for l in open(sys.argv[1])], "
       "sys.stdout, indent=4)' list.jsonl > other.json"),
  };
  for (const char* tool : tools) {
    const std::string command = "cd " + dir_.path().string() + " && " + tool;
    ASSERT_EQ(std::system(command.c_str()), 0) << tool;
    const ProgramRun run = Vorn({"-t", "list", "other.json"});
    EXPECT_EQ(run.exit_code, 0) << tool << ": " << run.error;
    EXPECT_EQ(run.output, list) << tool;
  }
}

TEST_F(ModernInterface, CsvGivesBackEveryEntryThatHoldsItsTextAndBlanks) {
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::int32_t> stamp(-2147483647 - 1, 2147483647);
  std::string list;
  for (int k = 0; k < 2000; ++k) {
    std::string entry = EntryBytes({});
    for (const auto& [offset, width] : std::vector<std::pair<std::size_t, std::size_t>>{
             {0, 20}, {21, 30}, {52, 30}, {83, 30}, {114, 4}, {119, 8}, {136, 36}}) {
      const std::size_t length = std::uniform_int_distribution<std::size_t>(0, width)(random);
      for (std::size_t i = 0; i < width; ++i) {
        entry[offset + 1 + i] = i < length ? static_cast<char>(byte(random)) : ' ';
      }
      if (length > 0 && entry[offset + length] == ' ')
        entry[offset + length] = 'x';  // no end blank
      entry[offset] = static_cast<char>(length);
    }
    for (const std::size_t offset : {std::size_t{128}, std::size_t{132}}) {
      const auto value = static_cast<std::uint32_t>(stamp(random));
      for (std::size_t i = 0; i < 4; ++i) entry[offset + i] = static_cast<char>(value >> (8 * i));
    }
    list += entry;
  }
  EXPECT_EQ(Vorn({"-f", "csv", "-t", "list"}, Converted(list, "csv")).output, list);
}

// A field that holds more than its text comes back from CSV as its text alone: without the
// blanks at its end, blanks after it, its length byte where it ends, the other fields of the
// entry byte for byte; the writer tells of each such field.
TEST_F(ModernInterface, CsvGivesBackTheTextOfAFieldThatHoldsMore) {
  // Entries of the defaults but for one field, as they stand and as they come back.
  const auto entry = [](auto change) {
    EntryFields fields;
    change(fields);
    return EntryBytes(fields);
  };
  std::string old_text = entry([](EntryFields& f) { f.system = "Harbor Old"; });
  old_text[21] = 6;  // "Harbor", and " Old" left in the area
  struct Case {
    const char* what;
    std::string entry;
    std::string back;
  };
  const Case cases[] = {
      {"NUL filler", entry([](EntryFields& f) { f.filler = '\0'; }), EntryBytes({})},
      {"a length byte over blanks at the text's end",
       entry([](EntryFields& f) { f.system = "Harbor  "; }),
       entry([](EntryFields& f) { f.system = "Harbor"; })},
      {"old text past the length byte", old_text,
       entry([](EntryFields& f) { f.system = "Harbor"; })},
      {"a length byte past the area", entry([](EntryFields& f) {
         f.phone = "1-555-0100-0199-0200";
         f.phone_length = 250;
       }),
       entry([](EntryFields& f) { f.phone = "1-555-0100-0199-0200"; })},
  };
  for (const Case& c : cases) {
    const ProgramRun csv = Vorn({"-f", "list", "-t", "csv"}, c.entry);
    EXPECT_EQ(csv.exit_code, 0) << c.what;
    EXPECT_NE(csv.error.find(" text that CSV does not carry"), std::string::npos)
        << c.what << ": " << csv.error;
    const ProgramRun back = Vorn({"--strict", "-t", "list"}, csv.output);
    EXPECT_EQ(back.exit_code, 0) << c.what << ": " << back.error;
    EXPECT_TRUE(back.output == c.back) << c.what;
  }
}

// No cell of the CSV begins as a formula: a text a spreadsheet would run has one more
// apostrophe before it, which the reader takes off again, so that the list comes back byte
// for byte; --no-formula-guard writes and reads the texts as they stand.
TEST_F(ModernInterface, CsvGuardsTextsASpreadsheetWouldRunAndGivesThemBack) {
  EntryFields formulas;
  formulas.phone = "-1-555-0100";
  formulas.system = R"(=HYPERLINK("http://x","y"))";
  formulas.sysop = "@SUM(A1)";
  formulas.description = "=A1&A1";
  formulas.speed = "-123";
  formulas.software = "+x";
  formulas.added_by = "'=already";
  EntryFields plain;
  plain.system = "'quoted";
  plain.sysop = "a=b";
  plain.description = "Files, -doors";
  const std::string list = EntryBytes(formulas) + EntryBytes(plain);
  WriteFile(dir_ / "list.bbs", list);
  const std::string guarded_rows =
      "'-1-555-0100,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",'@SUM(A1),'=A1&A1,'-123,'+x,"
      "1970-01-01T00:00:00,1970-01-01T00:00:00,''=already\r\n"
      "555-0100,'quoted,a=b,\"Files, -doors\",2400,TestWare,"
      "1970-01-01T00:00:00,1970-01-01T00:00:00,Tester\r\n";
  const std::string plain_rows =
      "-1-555-0100,\"=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",@SUM(A1),=A1&A1,-123,+x,"
      "1970-01-01T00:00:00,1970-01-01T00:00:00,'=already\r\n"
      "555-0100,'quoted,a=b,\"Files, -doors\",2400,TestWare,"
      "1970-01-01T00:00:00,1970-01-01T00:00:00,Tester\r\n";
  const ProgramRun guarded = Vorn({"-t", "csv", "list.bbs"});
  ASSERT_EQ(guarded.exit_code, 0) << guarded.error;
  EXPECT_EQ(guarded.output.substr(guarded.output.find('\n') + 1), guarded_rows);
  const ProgramRun unguarded = Vorn({"--no-formula-guard", "-t", "csv", "list.bbs"});
  ASSERT_EQ(unguarded.exit_code, 0) << unguarded.error;
  EXPECT_EQ(unguarded.output.substr(unguarded.output.find('\n') + 1), plain_rows);

  // Each way, the list comes back byte for byte, with nothing to tell (the speed's
  // apostrophe is beyond its field of four), and its CSV again.
  WriteFile(dir_ / "guarded.csv", guarded.output);
  WriteFile(dir_ / "plain.csv", unguarded.output);
  for (const auto& [csv, option] :
       {std::pair{"guarded.csv", "--quiet"}, std::pair{"plain.csv", "--no-formula-guard"}}) {
    const ProgramRun back = Vorn({option, "--strict", "-t", "list", csv});
    EXPECT_EQ(back.exit_code, 0) << csv << ": " << back.error;
    EXPECT_EQ(back.output, list) << csv;
    EXPECT_EQ(Vorn({option, "-t", "csv"}, back.output).output, ReadFile(dir_ / csv)) << csv;
  }
  // Read as it stands, the guarded CSV keeps its apostrophes, and a speed's no longer fits.
  const ProgramRun kept = Vorn({"--no-formula-guard", "-t", "jsonl", "guarded.csv"});
  EXPECT_NE(kept.output.find(R"x("sysop":"'@SUM(A1)")x"), std::string::npos) << kept.output;
  EXPECT_NE(kept.output.find(R"("added_by":"''=already")"), std::string::npos) << kept.output;
  EXPECT_NE(kept.error.find("entry 1, speed: a text of 5 characters for a field of 4"),
            std::string::npos)
      << kept.error;
  // A check reads as the conversion would.
  EXPECT_EQ(Vorn({"--check", "guarded.csv"}).output,
            "guarded.csv: csv (by its extension), 2 "
            "entries, sound\n");
  const ProgramRun check = Vorn({"--check", "--no-formula-guard", "guarded.csv"});
  EXPECT_EQ(check.exit_code, 50);
  EXPECT_NE(check.output.find("texts cut to fit their fields: 1"), std::string::npos)
      << check.output;
}

// The guard judges what is written: a text that begins with a tab or a CR is written as
// the glyph (○, ♪), which no spreadsheet runs, and keeps no apostrophe; every other text a
// spreadsheet would run is guarded, and the job says once how many it guarded, with the
// option that writes them as they stand. -q silences that line; --strict lets it be, as it
// tells of no loss.
TEST_F(ModernInterface, CsvTellsHowManyTextsItGuardedAndGuardsNoneItWritesAsAGlyph) {
  EntryFields glyphs;
  glyphs.system = "\tx";
  glyphs.sysop = "\r=1";
  glyphs.description = "'\t@";
  EntryFields formulas;
  formulas.system = "=1";
  formulas.sysop = "-x";
  EntryFields plain;
  WriteFile(dir_ / "glyphs.bbs", EntryBytes(glyphs));
  WriteFile(dir_ / "one.bbs", EntryBytes(plain) + EntryBytes(glyphs) + EntryBytes(plain));
  WriteFile(dir_ / "two.bbs", EntryBytes(formulas) + EntryBytes(glyphs));

  const ProgramRun unguarded = Vorn({"-t", "csv", "glyphs.bbs"});
  ASSERT_EQ(unguarded.exit_code, 0) << unguarded.error;
  EXPECT_EQ(unguarded.error, "");
  EXPECT_NE(
      unguarded.output.find("555-0100,\xE2\x97\x8Bx,\xE2\x99\xAA=1,'\xE2\x97\x8B@,2400,TestWare,"),
      std::string::npos)
      << unguarded.output;
  WriteFile(dir_ / "glyphs.csv", unguarded.output);
  const ProgramRun back = Vorn({"--strict", "-t", "list", "glyphs.csv"});
  EXPECT_EQ(back.exit_code, 0) << back.error;
  EXPECT_TRUE(back.output == EntryBytes(glyphs));

  const std::string told_two =
      "vorn: 2 texts beginning with = + - or @ written after an apostrophe, so that no "
      "spreadsheet runs them as formulas (--no-formula-guard writes them as they stand)\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string error;
  };
  const Case cases[] = {
      {{"-t", "csv", "two.bbs"}, 0, told_two},
      {{"-t", "csv", "one.bbs", "two.bbs"}, 0, told_two},  // once a job, however many inputs
      {{"--strict", "-t", "csv", "two.bbs"}, 0, told_two},
      {{"-q", "-t", "csv", "two.bbs"}, 0, ""},
      {{"--no-formula-guard", "-t", "csv", "two.bbs"}, 0, ""},
      {{"--sort=system", "-t", "csv", "two.bbs"}, 0, told_two},
      {{"-t", "jsonl", "two.bbs"}, 0, ""},
      {{"-t", "csv", "one.bbs"}, 0, ""},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Vorn(c.arguments);
    std::string what;
    for (const std::string& argument : c.arguments) what += argument + " ";
    EXPECT_EQ(run.exit_code, c.status) << what << run.error;
    EXPECT_EQ(run.error, c.error) << what;
  }
  WriteFile(dir_ / "formula.bbs",
            EntryBytes(formulas).substr(0, 52) + EntryBytes(plain).substr(52));
  EXPECT_EQ(Vorn({"-t", "csv", "-o", "formula.csv", "formula.bbs"}).error,
            "vorn: 1 text beginning with = + - or @ written after an apostrophe, so that no "
            "spreadsheet runs it as a formula (--no-formula-guard writes it as it stands)\n");
}

TEST_F(ModernInterface, ReadsFilesInOrderAsOneStreamAndWritesAFileWhenAllIsDone) {
  WriteFile(dir_ / "a.bbs", EntryBytes({}));
  EntryFields second;
  second.phone = "555-0200";
  WriteFile(dir_ / "b.bbs", EntryBytes(second));
  const std::string csv_a = Vorn({"-t", "csv", "a.bbs"}).output;
  const std::string csv_b = Vorn({"-t", "csv", "b.bbs"}).output;
  WriteFile(dir_ / "a.csv", csv_a);
  WriteFile(dir_ / "b.csv", csv_b);
  // Extensions choose the formats; every CSV file has its header.
  EXPECT_EQ(Vorn({"-o", "merged.bbs", "a.csv", "b.csv"}).exit_code, 0);
  EXPECT_EQ(Vorn({"-t", "csv", "merged.bbs"}).output, csv_a + csv_b.substr(csv_b.find('\n') + 1));
  // The output may be one of the inputs; it is put in place at the end, its mode kept.
  ::chmod((dir_ / "a.bbs").c_str(), 0640);
  EXPECT_EQ(Vorn({"-t", "list", "-o", "a.bbs", "a.bbs", "b.bbs"}).exit_code, 0);
  EXPECT_EQ(ReadFile(dir_ / "a.bbs"), EntryBytes({}) + EntryBytes(second));
  EXPECT_EQ(fs::status(dir_ / "a.bbs").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A failure leaves an old output as it was.
  WriteFile(dir_ / "old.jsonl", "old");
  EXPECT_EQ(Vorn({"-o", "old.jsonl", "a.bbs", "missing.bbs"}).exit_code, 53);
  EXPECT_EQ(ReadFile(dir_ / "old.jsonl"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), {}), 6);
}

// Two imports of the same text with the same moment and name are the same, byte for byte:
// --stamp, or SOURCE_DATE_EPOCH, and --added-by.
TEST_F(ModernInterface, ImportsWithAGivenStampAreTheSame) {
  WriteFile(dir_ / "new.csv", "phone,system\r\n555-0100,Harbor\r\n555-0101,Lantern\r\n");
  const auto import = [&](const std::vector<std::string>& arguments,
                          std::vector<std::string> environment) {
    RunOptions options;
    options.separate_error = true;
    options.extra_environment = std::move(environment);
    options.extra_environment.emplace_back("TZ=UTC");
    std::vector<std::string> all{"-t", "list", "new.csv"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunVorn(dir_.path(), all, options);
  };
  const ProgramRun first = import({"--stamp=1996-10-20T13:45:30", "--added-by=Ada"}, {});
  ASSERT_EQ(first.exit_code, 0) << first.error;
  EXPECT_EQ(import({"--stamp=1996-10-20T13:45:30", "--added-by=Ada"}, {}).output, first.output);
  EXPECT_EQ(import({"--stamp=@845819130", "--added-by=Ada"}, {}).output, first.output);
  EXPECT_EQ(import({"--stamp=1996-10-20T15:45:30+02:00", "--added-by=Ada"}, {}).output,
            first.output);
  EXPECT_EQ(import({"--added-by=Ada"}, {"SOURCE_DATE_EPOCH=845819130"}).output, first.output);
  // --stamp before the variable.
  EXPECT_EQ(
      import({"--stamp=1996-10-20T13:45:30", "--added-by=Ada"}, {"SOURCE_DATE_EPOCH=1"}).output,
      first.output);
  ASSERT_EQ(first.output.size(), 2u * 173);
  EXPECT_EQ(first.output.substr(128, 4), std::string("\xFA\x2C\x6A\x32", 4));  // 845819130
  EXPECT_EQ(first.output.substr(136, 4), std::string("\x03"
                                                     "Ada",
                                                     4));
  struct Wrong {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    int exit_code;
    std::string error = "";  // a part of it
  };
  const Wrong wrongs[] = {
      {{"--stamp=soon"}, {}, 2, "vorn: --stamp names no moment"},
      {{},
       {"SOURCE_DATE_EPOCH=yesterday"},
       2,
       "vorn: SOURCE_DATE_EPOCH names no moment: give a count of seconds since 1970. Try"},
      {{}, {"SOURCE_DATE_EPOCH=@845819130"}, 2},
      {{},
       {"SOURCE_DATE_EPOCH=99999999999"},
       6,
       "vorn: new.csv: Math Overflow. (SOURCE_DATE_EPOCH=99999999999 is 5138-11-16T09:46:39 on "
       "the local clock, not from "},
      {{"--stamp=2038-01-19T03:14:08"}, {}, 6},
      {{"--added-by=" + std::string(37, 'x')}, {}, 2},
      {{"--added-by=\xe2\x82\xac"}, {}, 2},  // the euro sign, which code page 437 lacks
  };
  for (const Wrong& w : wrongs) {
    const ProgramRun run = import(w.arguments, w.environment);
    EXPECT_EQ(run.exit_code, w.exit_code) << ::testing::PrintToString(w.arguments) << run.error;
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.error.find(w.error), std::string::npos) << run.error;
  }
  // A check reads as an import would, the same options refused alike.
  const ProgramRun check = RunVorn(dir_.path(), {"--check", "--stamp=soon", "new.csv"});
  EXPECT_EQ(check.exit_code, 2) << check.output;
}

// A moment given that no stamp holds fails only an input that needs it, as a clock past what
// a stamp holds does, and says what it is on the local clock, where the list keeps its dates.
TEST_F(ModernInterface, AMomentGivenThatNoStampHoldsFailsOnlyAnInputThatNeedsIt) {
  WriteFile(dir_ / "list.bbs", EntryBytes({}));
  WriteFile(dir_ / "new.csv", "phone,system\r\n555-0100,Harbor\r\n");
  const std::string range =
      "not from 1901-12-13T20:45:52 to 2038-01-19T03:14:07, the moments a list can hold)\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string environment;  // NAME=value
    const char* zone;
    int exit_code;
    std::string error;
  };
  const Case cases[] = {
      // A list to CSV needs no stamp.
      {{"--stamp=@2147483648", "-t", "csv", "list.bbs"}, "", "UTC", 0, ""},
      {{"-t", "csv", "list.bbs"}, "SOURCE_DATE_EPOCH=2147483648", "UTC", 0, ""},
      {{"--check", "--stamp=@2147483648", "list.bbs"}, "", "UTC", 0, ""},
      // The text after the list is the first to need it.
      {{"--stamp=@2147483648", "-o", "out.bbs", "list.bbs", "new.csv"},
       "",
       "UTC",
       6,
       "vorn: new.csv: Math Overflow. (--stamp=@2147483648 is 2038-01-19T03:14:08 on the local "
       "clock, " +
           range},
      // East of universal time, the last second a stamp holds is an hour later.
      {{"-o", "out.bbs", "new.csv"},
       "SOURCE_DATE_EPOCH=2147483647",
       "Europe/Berlin",
       6,
       "vorn: new.csv: Math Overflow. (SOURCE_DATE_EPOCH=2147483647 is 2038-01-19T04:14:07 on the "
       "local clock, " +
           range},
      {{"--stamp=2038-01-19T03:14:07Z", "-o", "out.bbs", "new.csv"},
       "",
       "Europe/Berlin",
       6,
       "vorn: new.csv: Math Overflow. (--stamp=2038-01-19T03:14:07Z is 2038-01-19T04:14:07 on the "
       "local clock, " +
           range},
      {{"--stamp=2038-01-19T02:14:07Z", "-o", "out.bbs", "new.csv"}, "", "Europe/Berlin", 0, ""},
      // Without a zone, the text is the local time itself.
      {{"--stamp=2038-01-19T03:14:08", "-o", "out.bbs", "new.csv"},
       "",
       "Europe/Berlin",
       6,
       "vorn: new.csv: Math Overflow. (--stamp=2038-01-19T03:14:08 is " + range},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.separate_error = true;
    options.extra_environment = {std::string("TZ=") + c.zone};
    if (!c.environment.empty()) options.extra_environment.push_back(c.environment);
    fs::remove(dir_ / "out.bbs");
    const ProgramRun run = RunVorn(dir_.path(), c.arguments, options);
    const std::string what = ::testing::PrintToString(c.arguments) + " " + c.environment;
    EXPECT_EQ(run.exit_code, c.exit_code) << what << "\n" << run.error;
    EXPECT_EQ(run.error, c.error) << what;
    // -o is written only when all is done.
    const bool written =
        std::find(c.arguments.begin(), c.arguments.end(), "-o") != c.arguments.end();
    EXPECT_EQ(fs::exists(dir_ / "out.bbs"), written && c.exit_code == 0) << what;
  }
}

// A clock past what a stamp holds stops the import at the first input that needs the
// clock's moment, named with what the clock reads.
TEST_F(ModernInterface, AClockPastWhatAStampHoldsNamesTheInputThatNeedsIt) {
  VORN_SKIP_WITHOUT_PRELOAD();  // faketime
  WriteFile(dir_ / "list.bbs", EntryBytes({}));
  WriteFile(dir_ / "new.csv", "phone,system\r\n555-0100,Harbor\r\n");
  WriteFile(dir_ / "dated.csv", "phone,first_recorded,last_edited\r\n1,1996-10-20,1996-10-20\r\n");
  const std::string why =
      "Math Overflow. (the clock reads 2040-01-01T00:00:00, not from 1901-12-13T20:45:52 to "
      "2038-01-19T03:14:07, the moments a list can hold; --stamp gives the moment instead)\n";
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> input;
    int exit_code;
    std::string error;
  };
  const Case cases[] = {
      {{"-o", "out.bbs", "new.csv"}, std::nullopt, 6, "vorn: new.csv: " + why},
      // The list carries its dates; the text after it is the first to need the clock.
      {{"-o", "out.bbs", "list.bbs", "dated.csv", "new.csv"},
       std::nullopt,
       6,
       "vorn: new.csv: " + why},
      {{"-f", "raw", "-o", "out.bbs"},
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n",
       6,
       "vorn: standard input: " + why},
      // Nothing needs the clock, or a moment is given.
      {{"-o", "out.bbs", "list.bbs", "dated.csv"}, std::nullopt, 0, ""},
      {{"-o", "out.bbs", "--stamp=@0", "new.csv"}, std::nullopt, 0, ""},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.separate_error = true;
    options.input = c.input;
    options.extra_environment = {"TZ=UTC"};
    options.prefix = {"faketime", "-f", "2040-01-01 00:00:00"};
    const ProgramRun run = RunVorn(dir_.path(), c.arguments, options);
    EXPECT_EQ(run.exit_code, c.exit_code) << ::testing::PrintToString(c.arguments) << run.error;
    EXPECT_EQ(run.error, c.error) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(fs::exists(dir_ / "out.bbs"), c.exit_code == 0)
        << ::testing::PrintToString(c.arguments);
    fs::remove(dir_ / "out.bbs");
  }
  // A check says so of the input, as a conversion does.
  RunOptions options;
  options.prefix = {"faketime", "-f", "2040-01-01 00:00:00"};
  const ProgramRun check = RunVorn(dir_.path(), {"--check", "new.csv"}, options);
  EXPECT_EQ(check.exit_code, 6);
  EXPECT_EQ(check.output, "new.csv: csv (by its extension), 0 entries, then " + why);
}

// A job of several inputs names in a writer's warning the input and the entry's number there.
TEST_F(ModernInterface, AWarningNamesTheInputAndItsOwnEntry) {
  WriteFile(dir_ / "a.bbs", EntryBytes({}) + EntryBytes({}));
  WriteFile(dir_ / "b.bbs", EntryBytes({}) + EntryBytes({.filler = '\0'}));
  const ProgramRun run = Vorn({"-t", "csv", "a.bbs", "b.bbs"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.error,
            "vorn: b.bbs: warning: 5 fields of 1 entry hold bytes past their text that CSV does "
            "not carry (the first: entry 2, phone); JSON Lines carries every byte\n");
}

TEST_F(ModernInterface, TellsWhatCannotBeCarriedOverExactly) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string input;
    std::string warning;
    int strict_exit;
  };
  const Case cases[] = {
      {"bytes after the last whole entry",
       {"-t", "csv"},
       EntryBytes({}) + "tail",
       "vorn: standard input: warning: 4 bytes after the last whole entry, passed over\n",
       59},
      {"a text cut to its field",
       {"-f", "csv", "-t", "list"},
       "speed\r\n115200\r\n",
       "vorn: standard input: warning: entry 1, speed: a text of 6 characters for a field of 4, "
       "cut to fit\n",
       50},
      {"a character with no byte",
       {"-f", "jsonl", "-t", "list"},
       "{\"sysop\":\"5 \\u20ac\"}\n",
       "vorn: standard input: warning: entry 1, sysop: U+20AC has no byte in code page 437, "
       "stored as ?\n",
       54},
      {"bytes that are not UTF-8",
       {"-f", "raw", "-e", "utf-8", "-t", "list"},
       "\xff\r\ns\r\no\r\nd\r\nm\r\nw\r\n",
       "vorn: standard input: warning: entry 1, phone: bytes that are not UTF-8, stored as ?\n",
       54},
      {"a byte raw text cannot give back",
       {"-t", "raw", "-e", "cp437"},
       EntryBytes({.system = "a\rb"}),
       "vorn: standard input: warning: the dates and \"added by\" of its entries, which raw text "
       "does not carry, left out\n"
       "vorn: standard input: warning: 1 field of 1 entry holds a carriage return, NUL, Ctrl-Z or "
       "final line feed, which raw text in code page 437 does not give back (entry 1, system); "
       "JSON Lines carries every byte\n",
       54},
      {"a column that is no field",
       {"-f", "csv", "-t", "list"},
       "phone,notes\r\n1,2\r\n",
       "vorn: standard input: warning: the column \"notes\" is no field of a list, passed over\n",
       54},
      {"a field CSV writes as its text alone",
       {"-t", "csv"},
       EntryBytes({.phone_length = 3}),
       "vorn: standard input: warning: 1 field of 1 entry holds bytes past its text that CSV does "
       "not carry (entry 1, phone); JSON Lines carries every byte\n",
       54},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Vorn(c.arguments, c.input);
    EXPECT_EQ(run.exit_code, 0) << c.what;
    EXPECT_EQ(run.error, c.warning) << c.what;
    std::vector<std::string> quiet = c.arguments;
    quiet.emplace_back("-q");
    EXPECT_EQ(Vorn(quiet, c.input).error, "") << c.what;
    std::vector<std::string> strict = c.arguments;
    strict.emplace_back("--strict");
    const ProgramRun refused = Vorn(strict, c.input);
    EXPECT_EQ(refused.exit_code, c.strict_exit) << c.what;
    EXPECT_EQ(std::count(refused.error.begin(), refused.error.end(), '\n'), 1) << refused.error;
  }
  // --strict stops a writer before the entry it refuses: the output ends with the one before
  // (raw text refuses a list's first entry already, for its dates).
  const std::string good = EntryBytes({});
  EXPECT_EQ(
      Vorn({"-t", "raw", "-e", "cp437", "--strict"}, good + EntryBytes({.system = "a\rb"})).output,
      "");
  EXPECT_EQ(Vorn({"-t", "csv", "--strict"}, good + EntryBytes({.filler = '\0'})).output,
            Vorn({"-t", "csv"}, good).output);
  // Many of a kind: a few shown, the rest counted.
  std::string lines = "speed\r\n";
  for (int i = 0; i < 10; ++i) lines += "115200\r\n";
  const ProgramRun many = Vorn({"-f", "csv", "-t", "list"}, lines);
  EXPECT_EQ(std::count(many.error.begin(), many.error.end(), '\n'), 4) << many.error;
  EXPECT_NE(many.error.find("warning: 7 more texts cut to fit their fields"), std::string::npos);
  // A raw line far longer than any field is decoded only so far, perhaps ending inside a
  // character: that is a cut, not a broken character.
  for (const std::string& line :
       {std::string(143, 'a') + "\xc3\xa9", std::string(141, 'a') + "\xf0\x9f\x98\x80",
        std::string(142, 'a') + "\xe2\x94\x80"}) {
    const ProgramRun run =
        Vorn({"-f", "raw", "-t", "list"}, line + "\r\ns\r\no\r\nd\r\nm\r\nw\r\n");
    EXPECT_EQ(run.error,
              "vorn: standard input: warning: entry 1, phone: a line longer than the field's 20 "
              "characters, cut to fit\n")
        << line.size();
  }
}

TEST_F(ModernInterface, FailuresAreOneLineOnStandardErrorAndTheirNumber) {
  WriteFile(dir_ / "list.bbs", EntryBytes({}));
  WriteFile(dir_ / "bad.csv", "phone\r\n\"open");
  WriteFile(dir_ / "bad.jsonl", "{\"phone\":}\n");
  WriteFile(dir_ / "short.txt", "p\r\ns\r\n");
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string error;
  };
  const Case cases[] = {
      {{"-t", "csv", "missing.bbs"},
       53,
       "vorn: missing.bbs: File Not Found. (No such file or directory)\n"},
      {{"-t", "csv", "."},
       75,
       "vorn: .: Path/File access error. (a folder, not a file: name the files in it, as ./* "
       "does) (Is a directory)\n"},
      // --diff takes two lists: the folder's pattern would name more.
      {{"--diff", "list.bbs", "./"},
       75,
       "vorn: ./: Path/File access error. (a folder, not a file: --diff compares two lists, so "
       "name one of the files in it, as ./NAME) (Is a directory)\n"},
      {{"--frobnicate"}, 2, "vorn: unrecognized option '--frobnicate'. Try 'vorn --help'.\n"},
      {{"-t", "xml", "list.bbs"},
       2,
       "vorn: unknown format 'xml' for --to (list, raw, report, csv, tsv, jsonl, json). Try 'vorn "
       "--help'.\n"},
      {{"-t", "list", "bad.csv"},
       62,
       "vorn: bad.csv: Input past end of file. (line 2: the input ends inside a quoted field)\n"},
      {{"-t", "list", "bad.jsonl"},
       54,
       "vorn: bad.jsonl: Bad File Mode. (line 1: the member \"phone\": expected a string or a "
       "number)\n"},
      {{"-t", "csv", "short.txt"},
       62,
       "vorn: short.txt: Input past end of file. (entry 1: the text ends after 2 of its six "
       "lines; only CR ends a line)\n"},
      {{"-o", "no/such/dir/x.csv", "list.bbs"},
       76,
       "vorn: no/such/dir/x.csv: Path not Found. (No such file or directory)\n"},
      // Links that lead round in a circle are a name no file stands behind.
      {{"-t", "csv", "circle.bbs"},
       64,
       "vorn: circle.bbs: Bad File Name. (Too many levels of symbolic links)\n"},
      {{"-o", "circle.csv", "list.bbs"},
       64,
       "vorn: circle.csv: Bad File Name. (Too many levels of symbolic links)\n"},
      // An empty name is no file, as with -o: nothing is read or written.
      {{"-t", "csv", "list.bbs", ""}, 2, "vorn: an empty name for an input. Try 'vorn --help'.\n"},
  };
  fs::create_symlink("circle.bbs", dir_ / "circle.bbs");
  fs::create_symlink("round.csv", dir_ / "circle.csv");
  fs::create_symlink("circle.csv", dir_ / "round.csv");
  for (const Case& c : cases) {
    const ProgramRun run = Vorn(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(run.error, c.error) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(run.output, "") << ::testing::PrintToString(c.arguments);
  }
  // Reading the file standard output writes would never end.
  RunOptions into_input;
  into_input.separate_error = true;
  into_input.prefix = {"sh", "-c", R"(exec "$0" "$@" >> list.bbs)"};
  const ProgramRun loop = RunVorn(dir_.path(), {"-t", "list", "list.bbs"}, into_input);
  EXPECT_EQ(loop.exit_code, 55);
  EXPECT_EQ(loop.error, "vorn: list.bbs: File Already Open. (it is also where the output goes)\n");
  EXPECT_EQ(ReadFile(dir_ / "list.bbs"), EntryBytes({}));
}

// What a shell may hand the program: standard input named twice, standard error closed,
// an output name that is a link to a file not made yet.
TEST_F(ModernInterface, TakesStreamsAndLinksAsTheShellGivesThem) {
  const std::string list = EntryBytes({});
  const std::string csv = Converted(list, "csv");
  EXPECT_EQ(Vorn({"-t", "csv", "-", "-"}, list).output, csv);

  // With standard error closed, no file the program opens takes its place: a warning that
  // cannot be told fails the run, and the input it would have replaced stays as it was.
  WriteFile(dir_ / "in.csv", "phone,extra\r\n555-0100,x\r\n");
  RunOptions closed;
  closed.prefix = {"sh", "-c", R"(exec "$0" "$@" 2>&-)"};
  const ProgramRun warned = RunVorn(dir_.path(), {"-t", "csv", "-o", "in.csv", "in.csv"}, closed);
  EXPECT_NE(warned.exit_code, 0);
  EXPECT_EQ(ReadFile(dir_ / "in.csv"), "phone,extra\r\n555-0100,x\r\n");
  WriteFile(dir_ / "list.bbs", list);
  EXPECT_EQ(RunVorn(dir_.path(), {"-o", "quiet.csv", "list.bbs"}, closed).exit_code, 0);
  EXPECT_EQ(ReadFile(dir_ / "quiet.csv"), csv);

  fs::create_symlink("made.csv", dir_ / "link.csv");
  EXPECT_EQ(Vorn({"-o", "link.csv", "list.bbs"}).exit_code, 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.csv"));
  EXPECT_EQ(ReadFile(dir_ / "made.csv"), csv);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), {}), 5);
}

// A pipe's lines are read as they come: a line that is no entry is told of while its writer
// is still there, not once the pipe ends (here it would end long after the run's limit).
TEST_F(ModernInterface, ReadsAPipesLinesAsTheyCome) {
  struct Case {
    const char* from;
    const char* sent;  // to printf, the pipe held open after it
    const char* error;
  };
  const Case cases[] = {
      {"jsonl", R"({"phone":"555-0100"}\n{"phone":x}\n)",
       "vorn: standard input: Bad File Mode. (line 2: the member \"phone\": expected a string "
       "or a number)\n"},
      {"csv", R"(phone,first_recorded\n555-0100,\n555-0101,soon\n)",
       "vorn: standard input: Bad File Mode. (entry 2, first_recorded: not a date "
       "(YYYY-MM-DDTHH:MM:SS): \"soon\")\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir_ / "feed");
    ASSERT_EQ(::mkfifo((dir_ / "feed").c_str(), 0644), 0);
    RunOptions options;
    options.separate_error = true;
    const std::string script = std::string("(printf '") + c.sent +
                               R"('; exec sleep 40) >feed 2>&1 & exec "$0" "$@" <feed)";
    options.prefix = {"timeout", "-s", "KILL", "20", "sh", "-c", script};
    const ProgramRun run = RunVorn(dir_.path(), {"-f", c.from, "-t", "csv"}, options);
    EXPECT_EQ(run.exit_code, 54) << c.from;
    EXPECT_EQ(run.error, c.error) << c.from;
    EXPECT_NE(run.output.find("\r\n555-0100,"), std::string::npos) << c.from << run.output;
  }
}

// Standard input read from a file shares its offset with whoever reads it next: a job that
// ends early has read no more of it than one buffer past where it stopped.
TEST_F(ModernInterface, ReadsStandardInputFromAFileNoFurtherAheadThanItNeeds) {
  struct Case {
    const char* from;
    std::string first;  // the lines that end the job
    std::string line;   // many times after them
  };
  const Case cases[] = {
      {"jsonl", "{\"phone\":\n", "{\"phone\":\"555-0100\",\"system\":\"Harbor\"}\n"},
      {"csv", "phone,first_recorded\n555-0100,soon\n", "555-0100,1990-12-08T11:32:43\n"},
  };
  for (const Case& c : cases) {
    std::string text = c.first;
    while (text.size() < std::size_t{1024} * 1024) text += c.line;
    WriteFile(dir_ / "in", text);
    RunOptions options;
    options.prefix = {"sh", "-c", R"(exec <in; "$0" "$@" >/dev/null 2>&1; echo $?; wc -c)"};
    const ProgramRun run = RunVorn(dir_.path(), {"-f", c.from, "-t", "csv"}, options);
    std::istringstream told(run.output);
    int status = 0;
    std::size_t left = 0;
    told >> status >> left;
    EXPECT_EQ(status, 54) << c.from << run.output;
    EXPECT_GE(left, text.size() - std::size_t{64} * 1024) << c.from << run.output;
  }
}

TEST_F(ModernInterface, HelpAndVersionGoToStandardOutput) {
  const ProgramRun help = Vorn({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.output.starts_with("Usage: vorn [OPTION]... [FILE]...\n"));
  EXPECT_EQ(help.error, "");
  const ProgramRun version = Vorn({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_TRUE(version.output.starts_with("vorn 1.10\n"));
  RunOptions full;
  full.prefix = {"sh", "-c", R"(exec "$0" "$@" >/dev/full)"};
  full.separate_error = true;
  const ProgramRun refused = RunVorn(dir_.path(), {"--help"}, full);
  EXPECT_EQ(refused.exit_code, 61);
  EXPECT_EQ(refused.error, "vorn: standard output: Disk Full. (No space left on device)\n");
}

}  // namespace
}  // namespace vorn::testing
