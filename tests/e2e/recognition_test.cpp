// What an input is, told from its first bytes: every input recognised or refused with what
// it looks like and the option that would read it, an extension a claim checked against
// the content, -f an order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

std::string Sample() { return ReadFile(VORN_EXAMPLES_DIR "/sample.bbs"); }

std::string RandomBytes(std::size_t count) {
  std::mt19937 random(1996);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class Recognition : public ::testing::Test {
 protected:
  ProgramRun Vorn(const std::vector<std::string>& arguments,
                  std::optional<std::string> input = std::nullopt) {
    RunOptions options;
    options.separate_error = true;
    options.input = std::move(input);
    options.extra_environment = {"TZ=UTC"};
    return RunVorn(dir_.path(), arguments, options);
  }
  // What vorn writes of the sample in `format`.
  std::string SampleAs(const std::string& format) {
    WriteFile(dir_ / "sample.bbs", Sample());
    return Vorn({"-q", "-t", format, "sample.bbs"}).output;
  }

  TempDir dir_;
};

TEST_F(Recognition, EveryInputIsReadAsWhatItIsOrRefusedSayingWhatItLooksLike) {
  const std::string jsonl = SampleAs("jsonl");
  const std::string json = SampleAs("json");
  const std::string csv = SampleAs("csv");
  const std::string report = SampleAs("report");
  std::string pretty = "[\n";
  for (std::size_t at = 0, end = 0; (end = jsonl.find('\n', at)) != std::string::npos;
       at = end + 1) {
    pretty += (at == 0 ? "  " : ",\n  ") + jsonl.substr(at, end - at);
  }
  pretty += "\n]\n";
  std::string semicolons = csv;
  for (char& c : semicolons) c = c == ',' ? ';' : c;
  std::string damaged = Sample();
  damaged[0] = 91;  // the first entry's phone: a length byte past its area of 20
  std::string all_damaged = damaged.substr(0, std::size_t{173} * 2);
  all_damaged[173] = 91;
  struct Case {
    const char* what;
    std::string name;  // "-": standard input
    std::string bytes;
    int exit_code;
    std::string error;  // a part of standard error; "" for none at all
  };
  const Case cases[] = {
      {"the sample", "sample.bbs", Sample(), 0, ""},
      {"a list without an extension", "LIST", Sample(), 0, ""},
      {"a list on standard input", "-", Sample(), 0, ""},
      {"a JSON array", "a.json", json, 0, ""},
      {"a JSON array without its extension", "array", json, 0, ""},
      {"pretty-printed JSON", "-", pretty, 0, ""},
      {"JSON Lines on standard input", "-", jsonl, 0, ""},
      {"CSV on standard input", "-", csv, 0, ""},
      {"CSV with semicolons", "list.csv", semicolons, 0, ""},
      {"the report as .txt", "report.txt", report, 54,
       "vorn: report.txt: Bad File Mode. (not raw text: none of its first lines ends in CR LF, "
       "or it is not text; it looks like the labelled report, which is not read back: read the "
       "list it "
       "was made from, or its raw text or JSON Lines)\n"},
      {"the report on standard input", "-", report, 54,
       "vorn: standard input: Bad File Mode. (it looks like the labelled report, which is not "
       "read back"},
      {"a PNG image as a list", "image.bbs", "\x89PNG\r\n\x1a\n" + RandomBytes(600), 54,
       "vorn: image.bbs: Bad File Mode. (not a list: none of its first entries is one a list "
       "holds (a length byte past its area, or zero bytes only), or it is shorter than an "
       "entry; it looks like a PNG image)\n"},
      {"a ZIP archive", "-", "PK\x03\x04" + RandomBytes(600), 54,
       "vorn: standard input: Bad File Mode. (no format vorn reads: it looks like a ZIP "
       "archive)\n"},
      {"a program", "vorn-copy",
       "\x7f"
       "ELF\x02\x01\x01" +
           RandomBytes(4000),
       54, "(no format vorn reads: it looks like an ELF program)\n"},
      {"random bytes", "noise.bbs", RandomBytes(4096), 54,
       "it looks like bytes of no format vorn reads; -f list reads it as a list all the "
       "same)\n"},
      {"zeros", "zeros.bbs", std::string(4096, '\0'), 54, "it looks like zero bytes"},
      {"JSON Lines named as a list", "list.bbs", jsonl, 54,
       "(not a list: none of its first entries is one a list holds (a length byte past its "
       "area, or zero bytes only), or it is shorter than an entry; it looks like JSON Lines: "
       "-f jsonl reads it)\n"},
      {"a list named as JSON", "list.json", Sample(), 54,
       "(not a JSON array: it does not begin with an array of objects; it looks like a list: "
       "-f list reads it)\n"},
      {"a list whose first entry is damaged", "damaged.bbs", damaged, 0,
       "vorn: damaged.bbs: warning: entry 1, phone: a length byte of 91 for an area of 20, "
       "read as it stands\n"},
      {"a list whose every entry is damaged", "damaged.bbs", all_damaged, 54,
       "(not a list: none of its first entries"},
      {"a CSV naming no field", "other.csv", "name,number\r\nHarbor,555\r\n", 54,
       "(line 1: its header names none of the columns phone, system, sysop, description, speed, "
       "software, first_recorded, last_edited, added_by, parted by commas, semicolons or "
       "tabs)\n"},
      {"text of no format", "-", "Dear sysop, here is my list.\n", 54,
       "(no format vorn reads: it looks like text of no format vorn reads)\n"},
      {"a list cut short inside its first entry", "cut.bbs", Sample().substr(0, 100), 0,
       "vorn: cut.bbs: warning: 100 bytes after the last whole entry, passed over\n"},
      {"CSV that declares its separator", "-",
       "sep=|\r\nphone|system\r\n555-0100|Harbor, the board\r\n", 0, ""},
      {"an empty input", "-", "", 0,
       "vorn: standard input: warning: it is empty: it holds no entry\n"},
      {"a byte order mark alone", "notes.csv", "\xEF\xBB\xBF", 0,
       "vorn: notes.csv: warning: it holds only a byte order mark: it holds no entry\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"-t", "jsonl", c.name};
    std::optional<std::string> input;
    if (c.name == "-") {
      input = c.bytes;
    } else {
      WriteFile(dir_ / c.name, c.bytes);
    }
    const ProgramRun run = Vorn(arguments, input);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.what << ": " << run.error;
    if (c.error.empty()) {
      EXPECT_EQ(run.error, "") << c.what;
    } else {
      EXPECT_NE(run.error.find(c.error), std::string::npos) << c.what << ": " << run.error;
    }
    if (c.exit_code != 0) {
      EXPECT_EQ(run.output, "") << c.what;
    }
  }
  // What was read is what the sample holds, however it came.
  WriteFile(dir_ / "LIST", Sample());
  for (const char* name : {"LIST", "a.json", "array"}) {
    EXPECT_EQ(Vorn({"-q", "-t", "csv", name}).output, csv) << name;
  }
  EXPECT_EQ(Vorn({"-t", "csv"}, pretty).output, csv);
}

// Bytes that come slowly through a pipe are told by what follows their first line: "["
// and a line end are raw text so far, and a JSON array once its object comes; a CSV
// header's first field is no header until its line ends.
TEST_F(Recognition, AnInputThatComesSlowlyIsToldByWhatFollows) {
  struct Case {
    std::string whole;
    std::size_t first;  // the bytes that come first, alone
  };
  const std::string json = SampleAs("json");
  ASSERT_TRUE(json.starts_with("[\n"));
  for (const Case& c : {Case{"[\r\n" + json.substr(2), 3}, Case{SampleAs("csv"), 5}}) {
    WriteFile(dir_ / "first", c.whole.substr(0, c.first));
    WriteFile(dir_ / "rest", c.whole.substr(c.first));
    RunOptions options;
    options.separate_error = true;
    options.prefix = {"sh", "-c", R"({ cat first; sleep 0.3; cat rest; } | "$0" "$@")"};
    const ProgramRun run = RunVorn(dir_.path(), {"-t", "csv", "-"}, options);
    EXPECT_EQ(run.exit_code, 0) << c.whole.substr(0, c.first) << ": " << run.error;
    EXPECT_EQ(run.output, Vorn({"-q", "-t", "csv", "-"}, c.whole).output)
        << c.whole.substr(0, c.first);
  }
}

// -f is an order: what it names is read, whatever the name and the first bytes say; only
// a list reads any bytes at all.
TEST_F(Recognition, AnOrderedFormatIsReadAsItSays) {
  const std::string jsonl = SampleAs("jsonl");
  WriteFile(dir_ / "list.bbs", jsonl);
  EXPECT_EQ(Vorn({"-f", "jsonl", "-t", "csv", "list.bbs"}).exit_code, 0);
  std::string damaged = Sample().substr(0, std::size_t{173} * 2);
  damaged[0] = 91;
  damaged[173] = 91;
  WriteFile(dir_ / "damaged.bbs", damaged);
  const ProgramRun taken_apart = Vorn({"-f", "list", "-t", "jsonl", "damaged.bbs"});
  EXPECT_EQ(taken_apart.exit_code, 0) << taken_apart.error;
  EXPECT_EQ(std::count(taken_apart.error.begin(), taken_apart.error.end(), '\n'), 2)
      << taken_apart.error;
  // ... and put back byte for byte.
  WriteFile(dir_ / "apart.jsonl", taken_apart.output);
  EXPECT_EQ(Vorn({"-q", "-o", "back.bbs", "apart.jsonl"}).exit_code, 0);
  EXPECT_EQ(ReadFile(dir_ / "back.bbs"), damaged);
  // With --strict a damaged field is an error.
  EXPECT_EQ(Vorn({"--strict", "-f", "list", "-t", "jsonl", "damaged.bbs"}).exit_code, 54);
  // A JSON object that names none of the fields is no entry of a list, even as ordered.
  WriteFile(dir_ / "other.jsonl", "{\"id\":1,\"name\":\"x\"}\n");
  const ProgramRun other = Vorn({"-f", "jsonl", "-t", "csv", "other.jsonl"});
  EXPECT_EQ(other.exit_code, 54);
  EXPECT_NE(other.error.find("its first object names none of the members phone, system"),
            std::string::npos)
      << other.error;
}

// The output's extension says its format as an input's does; one that names none is a
// wrong command line.
TEST_F(Recognition, AnOutputsExtensionNamesItsFormat) {
  WriteFile(dir_ / "sample.bbs", Sample());
  struct Case {
    const char* name;
    const char* format;
  };
  for (const Case& c :
       {Case{"out.txt", "raw"}, Case{"out.json", "json"}, Case{"out.CSV", "csv"},
        Case{"out.ndjson", "jsonl"}, Case{"out.tsv", "tsv"}, Case{"out.bbs", "list"}}) {
    ASSERT_EQ(Vorn({"-q", "-o", c.name, "sample.bbs"}).exit_code, 0) << c.name;
    EXPECT_EQ(ReadFile(dir_ / c.name), Vorn({"-q", "-t", c.format, "sample.bbs"}).output) << c.name;
  }
  const ProgramRun unknown = Vorn({"-o", "out.xlsx", "sample.bbs"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_EQ(unknown.error,
            "vorn: the extension of 'out.xlsx' names no format (.bbs, .txt, .csv, .tsv, .jsonl, "
            ".ndjson or .json do); give -t FORMAT. Try 'vorn --help'.\n");
  // A list under a text's name, or text under a list's, is refused before anything is read.
  const ProgramRun mismatched = Vorn({"-t", "jsonl", "-o", "new.bbs", "sample.bbs"});
  EXPECT_EQ(mismatched.exit_code, 2);
  EXPECT_EQ(mismatched.error,
            "vorn: -t jsonl writes text, but the name 'new.bbs' says a list; give the output a "
            "name of its format. Try 'vorn --help'.\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new.bbs"));
  EXPECT_EQ(Vorn({"-t", "list", "-o", "new.csv", "sample.bbs"}).exit_code, 2);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new.csv"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.xlsx"));
  // A name without an extension is written as standard output would be.
  ASSERT_EQ(Vorn({"-o", "REPORT", "sample.bbs"}).exit_code, 0);
  EXPECT_EQ(ReadFile(dir_ / "REPORT"), Vorn({"-t", "report", "sample.bbs"}).output);
}

}  // namespace
}  // namespace vorn::testing
