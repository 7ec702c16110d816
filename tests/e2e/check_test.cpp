// --check over a dump of files: a verdict a file, nothing written, the status of the worst.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/check_report_verdicts.h"
#include "listfile/warnings.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

std::string Sample() { return ReadFile(VORN_EXAMPLES_DIR "/sample.bbs"); }

class Check : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "SAMPLE.BBS", Sample());
    std::string damaged = Sample();
    damaged[0] = 91;
    damaged[173 * 6 + 52] = static_cast<char>(200);
    WriteFile(dir_ / "DAMAGED.BBS", damaged);
    WriteFile(dir_ / "LIST.TXT", ReadFile(VORN_EXAMPLES_DIR "/sample.txt"));
    WriteFile(dir_ / "NOTES.BBS", "{\"phone\":\"555\"}\n");
    WriteFile(dir_ / "CUT.CSV", "phone\r\n\"never closed\r\n");
  }
  ProgramRun Vorn(const std::vector<std::string>& arguments,
                  std::optional<std::string> input = std::nullopt) {
    RunOptions options;
    options.separate_error = true;
    options.extra_environment = {"TZ=UTC"};
    options.input = std::move(input);
    return RunVorn(dir_.path(), arguments, options);
  }
  // What a script reads of each verdict: its input, looks_like, the failure's code and the
  // findings' codes, a line each (null as "-").
  std::string Tallied(const std::string& verdicts) {
    WriteFile(dir_ / "tally.jsonl", verdicts);
    const std::string command =
        "/usr/bin/python3 -c 'import json, sys\n"
        "for l in open(sys.argv[1]):\n"
        "    v = json.loads(l)\n"
        "    print(v[\"input\"], v[\"looks_like\"] or \"-\", (v[\"failure\"] or {}).get(\"code\", "
        "\"-\"),"
        " \",\".join(f[\"code\"] for f in v[\"findings\"]) or \"-\")\n' " +
        (dir_ / "tally.jsonl").string() + " > " + (dir_ / "tally.txt").string();
    if (std::system(command.c_str()) != 0) return "python3 failed on: " + verdicts;
    return ReadFile(dir_ / "tally.txt");
  }

  TempDir dir_;
};

TEST_F(Check, SaysOfEveryFileWhatItIsAndWhatWasFound) {
  // The old tool's raw text is code page 437, which its content shows without -e.
  const ProgramRun run = Vorn(
      {"--check", "SAMPLE.BBS", "DAMAGED.BBS", "LIST.TXT", "NOTES.BBS", "CUT.CSV", "MISSING.BBS"});
  EXPECT_EQ(run.output,
            "SAMPLE.BBS: list (by its extension), 30 entries, sound\n"
            "DAMAGED.BBS: list (by its extension), 30 entries, damaged fields and entries of zero "
            "bytes: 2\n"
            "  entry 1, phone: a length byte of 91 for an area of 20\n"
            "  entry 7, sysop: a length byte of 200 for an area of 30\n"
            "LIST.TXT: raw (by its extension), code page 437 by its content, 30 entries, sound\n"
            "NOTES.BBS: not read, Bad File Mode. (not a list: none of its first entries is one a "
            "list holds (a length byte past its area, or zero bytes only), or it is shorter than "
            "an entry; it looks like JSON Lines: -f jsonl reads it)\n"
            "CUT.CSV: csv (by its extension), 0 entries, then Input past end of file. (line 3: "
            "the input ends inside a quoted field)\n"
            "MISSING.BBS: not read, File Not Found. (No such file or directory)\n");
  EXPECT_EQ(run.error, "");
  // The worst: a failure before any warning, the first met of the failures.
  EXPECT_EQ(run.exit_code, 54);
  EXPECT_EQ(Vorn({"--check", "DAMAGED.BBS", "SAMPLE.BBS"}).exit_code, 54);  // a damaged field
  EXPECT_EQ(Vorn({"--check", "SAMPLE.BBS", "CUT.CSV", "MISSING.BBS"}).exit_code, 62);
  EXPECT_EQ(Vorn({"--check", "SAMPLE.BBS"}).exit_code, 0);
  // Nothing was written beside the files.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 5);
}

TEST_F(Check, WritesAJsonObjectAFileForScripts) {
  const ProgramRun run =
      Vorn({"--check", "-t", "jsonl", "SAMPLE.BBS", "DAMAGED.BBS", "NOTES.BBS", "MISSING.BBS"});
  EXPECT_EQ(run.exit_code, 54);
  WriteFile(dir_ / "verdicts.jsonl", run.output);
  // Read back as a script would.
  const std::string command =
      "python3 -c 'import json, sys\n"
      "v = [json.loads(l) for l in open(sys.argv[1])]\n"
      "assert [x[\"input\"] for x in v] == [\"SAMPLE.BBS\", \"DAMAGED.BBS\", \"NOTES.BBS\", "
      "\"MISSING.BBS\"], v\n"
      "assert v[0][\"sound\"] and v[0][\"entries\"] == 30 and v[0][\"decided_by\"] == "
      "\"extension\", v[0]\n"
      "d = v[1][\"findings\"][0]\n"
      "assert (d[\"count\"], d[\"status\"], d[\"first\"][0][\"field\"]) == (2, 54, \"phone\"), d\n"
      "assert v[2][\"format\"] is None and v[2][\"failure\"][\"status\"] == 54, v[2]\n"
      "assert v[2][\"failure\"][\"reason\"] is None, v[2]\n"
      "assert v[3][\"failure\"][\"reason\"] == \"No such file or directory\", v[3]\n' " +
      (dir_ / "verdicts.jsonl").string();
  EXPECT_EQ(std::system(command.c_str()), 0) << run.output;
  // A check writes its verdicts only, as text or JSON Lines: wrong_command_lines_test.cpp.
}

// The JSON Lines and the JSON of a damaged list carry its damage in their areas: a check of
// either tells it as the check of the list does, entry by entry.
TEST_F(Check, TheTextOfADamagedListTellsItsDamageAsTheListDoes) {
  WriteFile(dir_ / "ZEROS.BBS", ReadFile(dir_ / "DAMAGED.BBS") + std::string(173, '\0'));
  const ProgramRun list = Vorn({"--check", "ZEROS.BBS"});
  ASSERT_NE(list.output.find("  entry 31, an entry of zero bytes only\n"), std::string::npos)
      << list.output;
  for (const std::string format : {"jsonl", "json"}) {
    const std::string name = "ZEROS." + format;
    WriteFile(dir_ / name, Vorn({"-q", "-t", format, "ZEROS.BBS"}).output);
    std::string expected = list.output;
    expected.replace(0, std::string("ZEROS.BBS: list").size(), name);
    expected.insert(name.size(), ": " + format);
    const ProgramRun text = Vorn({"--check", name});
    EXPECT_EQ(text.output, expected) << format;
    EXPECT_EQ(text.exit_code, 54) << format;
  }
}

// Names in JSON are JSON in UTF-8 whatever bytes they hold, each byte that is not part of
// valid UTF-8 a lone surrogate, as Python's os.fsdecode makes it, so that os.fsencode gives
// the name back; and in the text of the verdicts no two names are shown alike.
TEST_F(Check, NamesOfEveryKindAreJsonThatGivesThemBack) {
  const std::vector<std::string> names = {
      "x\xFF.bbs",             // a byte that begins nothing
      "x\xFE.bbs",             // another, which must not be shown as the first
      "\xED\xA0\x80.bbs",      // an encoded surrogate
      "\xC0\xAF.bbs",          // an overlong form
      "\xF4\x90\x80\x80.bbs",  // past U+10FFFF
      "\xE2\x98.bbs",          // a character cut short
      "caf\xC3\xA9 \xE2\x98\xBA.bbs",
      "a\nb.bbs",
      "a\\nb.bbs",
      "q\"\x01\x7F.bbs",
  };
  std::string edited = Sample();
  edited[22] = 'X';  // the first entry's system
  for (const std::string& name : names)
    WriteFile(dir_ / name, name == names[1] ? edited : Sample());
  std::vector<std::string> check = {"--check", "-t", "jsonl"};
  check.insert(check.end(), names.begin(), names.end());
  const ProgramRun verdicts = Vorn(check);
  EXPECT_EQ(verdicts.exit_code, 0) << verdicts.output;
  WriteFile(dir_ / "verdicts.jsonl", verdicts.output);
  const ProgramRun diff = Vorn({"--diff", "-t", "jsonl", names[0], names[1]});
  EXPECT_EQ(diff.exit_code, 1) << diff.output;
  WriteFile(dir_ / "diff.jsonl", diff.output);
  // The names as a script reads them back: each line strict UTF-8, then JSON.
  const std::string command =
      "cd " + dir_.path().string() +
      " && /usr/bin/python3 -c 'import json, os\n"
      "def lines(name):\n"
      "    return [json.loads(l.decode(\"utf-8\")) for l in open(name, \"rb\")]\n"
      "for v in lines(\"verdicts.jsonl\"):\n"
      "    print(os.fsencode(v[\"input\"]).hex())\n"
      "for d in lines(\"diff.jsonl\"):\n"
      "    if \"old\" in d: print(os.fsencode(d[\"old\"][\"input\"]).hex(), "
      "os.fsencode(d[\"new\"][\"input\"]).hex())\n"
      "' > names.txt";
  ASSERT_EQ(std::system(command.c_str()), 0) << verdicts.output << diff.output;
  const auto hex = [](const std::string& bytes) {
    std::string text;
    for (const char byte : bytes) {
      constexpr char kHex[] = "0123456789abcdef";
      text += kHex[static_cast<unsigned char>(byte) >> 4];
      text += kHex[static_cast<unsigned char>(byte) & 0xF];
    }
    return text;
  };
  std::string expected;
  for (const std::string& name : names) expected += hex(name) + "\n";
  expected += hex(names[0]) + " " + hex(names[1]) + "\n";
  EXPECT_EQ(ReadFile(dir_ / "names.txt"), expected);

  // In the text, a verdict a line, and each name its own.
  check.erase(check.begin() + 1, check.begin() + 3);
  const ProgramRun text = Vorn(check);
  std::vector<std::string> shown;
  for (std::size_t at = 0; at < text.output.size();) {
    const std::size_t end = text.output.find('\n', at);
    const std::string line = text.output.substr(at, end - at);
    shown.push_back(line.substr(0, line.rfind(": list (")));
    at = end + 1;
  }
  ASSERT_EQ(shown.size(), names.size()) << text.output;
  EXPECT_EQ(shown[7], R"(a\nb.bbs)");
  EXPECT_EQ(shown[8], R"(a\\nb.bbs)");
  EXPECT_EQ(shown[0], R"(x\xFF.bbs)");
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(std::adjacent_find(shown.begin(), shown.end()), shown.end()) << text.output;
}

// An input's findings are told in the order it showed them, whatever their kinds; the
// status is the first met of the worst.
TEST_F(Check, FindingsComeInTheOrderTheInputShowsThem) {
  // Entry 1 has no second field, and entry 2's system is 31 characters, one more than the field
  // holds: two kinds of finding, one after the other.
  WriteFile(dir_ / "ORDER.CSV", "phone,system\r\n1\r\n2," + std::string(31, 'x') + "\r\n");
  const ProgramRun run = Vorn({"--check", "ORDER.CSV"});
  EXPECT_EQ(run.output,
            "ORDER.CSV: csv (by its extension), 2 entries, rows shorter than their header: 1; "
            "texts cut to fit their fields: 1\n"
            "  entry 1, a row of 1 field where the header has 2\n"
            "  entry 2, system: a text of 31 characters for a field of 30\n");
  // Both rows still count as entries and nothing failed to be read, yet the findings alone give
  // 54.
  EXPECT_EQ(run.exit_code, 54);
}

// What a refused input looks like, each finding's kind and each failure, as short words that
// stay as they are: a dump is tallied with jq or Python without a pattern.
TEST_F(Check, ScriptsTallyWhatEachInputIsWithoutAPattern) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* tallied;  // input, looks_like, failure code, findings' codes
  };
  const Case cases[] = {
      {"archive.bbs", "PK\x03\x04 zipped", "zip malformed -"},
      {"packed.bbs", "\x1F\x8B\x08 gzipped", "gzip malformed -"},
      {"wide.csv", std::string("\xFF\xFEp\0h\0o\0n\0e\0\n\0", 14), "utf-16 malformed -"},
      {"lines.jsonl.bbs", "{\"phone\":\"555\"}\n", "jsonl malformed -"},
      {"notes.bbs", "just some words\n", "text malformed -"},
      {"blank.csv", std::string(600, '\0'), "zeros malformed -"},
      {"erased.bbs", std::string(400, '\xFF'), "repeated-byte malformed -"},
      {"long.csv", "phone,system\r\n1," + std::string(31, 'x') + "\r\n", "- - text-cut"},
      {"empty.csv", "", "- - empty"},
      {"cut.csv", "phone\r\n\"never closed\r\n", "- cut-short -"},
  };
  std::vector<std::string> check = {"--check", "-t", "jsonl"};
  std::string expected;
  for (const Case& c : cases) {
    WriteFile(dir_ / c.name, c.bytes);
    check.emplace_back(c.name);
    expected += std::string(c.name) + " " + c.tallied + "\n";
  }
  // The labelled report, which is not read back, by its own word.
  WriteFile(dir_ / "report.bbs", Vorn({"-q", "-t", "report", "SAMPLE.BBS"}).output);
  check.insert(check.end(), {"report.bbs", "DAMAGED.BBS", "SAMPLE.BBS", "MISSING.BBS"});
  expected +=
      "report.bbs report malformed -\n"
      "DAMAGED.BBS - - damaged\n"
      "SAMPLE.BBS - - -\n"
      "MISSING.BBS - not-found -\n";
  EXPECT_EQ(Tallied(Vorn(check).output), expected);
}

// The manual's table of codes is the program's: every kind of finding and every failure a
// verdict can carry, and nothing else.
TEST(CheckCodes, TheManualNamesEveryCodeAVerdictCarries) {
  std::ifstream manual(VORN_E2E_DIR "/../../doc/vorn.1");
  std::stringstream text;
  text << manual.rdbuf();
  // The table's rows, "\fBcode\fR<TAB>...", from its comment to its .TE.
  const std::string page = text.str();
  const std::size_t start = page.find(".\\\" the codes of --check");
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = page.find(".TE", start);
  std::set<std::string> listed;
  const std::regex row(R"(\n\\fB([a-z0-9\\-]+)\\fR\t)");
  const std::string table = page.substr(start, end - start);
  for (auto it = std::sregex_iterator(table.begin(), table.end(), row);
       it != std::sregex_iterator(); ++it) {
    std::string code = (*it)[1];
    std::erase(code, '\\');  // roff's \- is a hyphen
    listed.insert(code);
  }
  std::set<std::string> carried;
  for (const LossKind& kind : kLossKinds) carried.emplace(kind.code);
  for (int number = 1; number < 256; ++number) {
    const std::string code = FailureCode(static_cast<ErrorNumber>(number));
    if (code != "error-" + std::to_string(number)) carried.insert(code);
  }
  EXPECT_EQ(listed, carried);
}

// -o FILE holds the verdicts, in the form its name says, and takes its place only once the
// whole check is done: until then an old FILE is as it was.
TEST_F(Check, WritesItsVerdictsIntoOutputOnceTheWholeCheckIsDone) {
  const ProgramRun shown = Vorn({"--check", "SAMPLE.BBS", "NOTES.BBS"});
  const ProgramRun written = Vorn({"--check", "-o", "verdicts.txt", "SAMPLE.BBS", "NOTES.BBS"});
  EXPECT_EQ(written.output, "");
  EXPECT_EQ(written.exit_code, shown.exit_code);
  EXPECT_EQ(ReadFile(dir_ / "verdicts.txt"), shown.output);
  EXPECT_EQ(Vorn({"--check", "-o", "verdicts.jsonl", "SAMPLE.BBS"}).exit_code, 0);
  EXPECT_EQ(ReadFile(dir_ / "verdicts.jsonl"),
            Vorn({"--check", "-t", "jsonl", "SAMPLE.BBS"}).output);

  // Held at a FIFO named last, which waits for its writer: the first verdict is made, and
  // the old file is still whole.
  WriteFile(dir_ / "verdicts.txt", "the last run's\n");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  RunOptions options;
  options.extra_environment = {"TZ=UTC"};
  VornProcess run(dir_.path(), {"--check", "-o", "verdicts.txt", "SAMPLE.BBS", "fifo"}, options);
  const int writer = ::open((dir_ / "fifo").c_str(), O_WRONLY);  // once the check reads it
  ASSERT_GE(writer, 0);
  EXPECT_EQ(ReadFile(dir_ / "verdicts.txt"), "the last run's\n");
  const std::string list = Sample();
  EXPECT_EQ(::write(writer, list.data(), list.size()), static_cast<ssize_t>(list.size()));
  ::close(writer);
  const ProgramRun done = run.Wait();
  EXPECT_EQ(done.exit_code, 0) << done.output;
  EXPECT_EQ(ReadFile(dir_ / "verdicts.txt"),
            "SAMPLE.BBS: list (by its extension), 30 entries, sound\n"
            "fifo: list (by its content), 30 entries, sound\n");
}

// Standard input is "standard input" in the verdicts and in --diff's report, as in every
// message of the same run.
TEST_F(Check, StandardInputIsNamedAsEveryMessageNamesIt) {
  const std::string damaged = ReadFile(dir_ / "DAMAGED.BBS");
  const ProgramRun check = Vorn({"--check", "-"}, damaged);
  EXPECT_TRUE(check.output.starts_with("standard input: list (by its content), 30 entries, "))
      << check.output;
  EXPECT_TRUE(Vorn({"--check", "-t", "jsonl", "-"}, damaged)
                  .output.starts_with(R"({"input":"standard input",)"));
  const ProgramRun diff = Vorn({"--diff", "-", "SAMPLE.BBS"}, damaged);
  EXPECT_EQ(diff.exit_code, 1);
  EXPECT_TRUE(diff.error.starts_with("vorn: standard input: warning: entry 1, phone: "))
      << diff.error;
  EXPECT_NE(diff.output.find("(standard input entry 1, SAMPLE.BBS entry 1)\n"), std::string::npos)
      << diff.output;
  const ProgramRun json = Vorn({"--diff", "-t", "jsonl", "-", "SAMPLE.BBS"}, damaged);
  EXPECT_NE(json.output.find(R"("old":{"input":"standard input","entry":1,)"), std::string::npos)
      << json.output;
}

}  // namespace
}  // namespace vorn::testing
