// --check over a dump of files: a verdict a file, nothing written, the status of the worst.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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
  ProgramRun Vorn(const std::vector<std::string>& arguments) {
    RunOptions options;
    options.separate_error = true;
    options.extra_environment = {"TZ=UTC"};
    return RunVorn(dir_.path(), arguments, options);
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
  // A check writes its verdicts only.
  EXPECT_EQ(Vorn({"--check", "-t", "csv", "SAMPLE.BBS"}).exit_code, 2);
  EXPECT_EQ(Vorn({"--check", "-o", "out.txt", "SAMPLE.BBS"}).exit_code, 2);
}

// An input's findings are told in the order it showed them, whatever their kinds; the
// status is the first met of the worst.
TEST_F(Check, FindingsComeInTheOrderTheInputShowsThem) {
  WriteFile(dir_ / "ORDER.CSV", "phone,system\r\n1\r\n2," + std::string(31, 'x') + "\r\n");
  const ProgramRun run = Vorn({"--check", "ORDER.CSV"});
  EXPECT_EQ(run.output,
            "ORDER.CSV: csv (by its extension), 2 entries, rows shorter than their header: 1; "
            "texts cut to fit their fields: 1\n"
            "  entry 1, a row of 1 field where the header has 2\n"
            "  entry 2, system: a text of 31 characters for a field of 30\n");
  EXPECT_EQ(run.exit_code, 54);
}

}  // namespace
}  // namespace vorn::testing
