// No verb writes into what it reads: the file standard output goes to is never read as an
// input, decided on the open files (device and inode) before anything is written. A
// conversion or a comparison refuses it (55); a check tells it as its own output, unjudged,
// and judges the rest. Nor is the file standard error goes to, which every verb refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

std::string Sample() { return ReadFile(VORN_EXAMPLES_DIR "/sample.bbs"); }

class InputsNeverWritten : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "old.bbs", Sample());
    // The next edition: one entry changed.
    std::string edition = Sample();
    edition[1] = '9';
    WriteFile(dir_ / "new.bbs", edition);
  }
  // vorn run by `script` (sh -c, the program as "$0"), standard error apart.
  ProgramRun Through(const std::string& script, const std::vector<std::string>& arguments) {
    RunOptions options;
    options.separate_error = true;
    options.extra_environment = {"TZ=UTC"};
    options.prefix = {"sh", "-c", script};
    return RunVorn(dir_.path(), arguments, options);
  }

  TempDir dir_;
};

TEST_F(InputsNeverWritten, EveryVerbRefusesAnInputThatIsWhereItsOutputGoes) {
  struct Case {
    std::vector<std::string> arguments;
    const char* script;
    const char* refused;  // the input that is the output
  };
  const Case cases[] = {
      // Appended to, or written over from its start: either way the same file.
      {{"--diff", "old.bbs", "new.bbs"}, R"(exec "$0" "$@" >> new.bbs)", "new.bbs"},
      {{"--diff", "old.bbs", "new.bbs"}, R"(exec "$0" "$@" 1<>new.bbs)", "new.bbs"},
      {{"--diff", "old.bbs", "new.bbs"}, R"(exec "$0" "$@" >> old.bbs)", "old.bbs"},
      {{"--diff", "-t", "jsonl", "old.bbs", "-"},
       R"(exec "$0" "$@" < new.bbs >> new.bbs)",
       "standard input"},
      // The second list not opened early (a key longer than the prefix).
      {{"--diff=system,sysop,description", "old.bbs", "new.bbs"},
       R"(exec "$0" "$@" >> new.bbs)",
       "new.bbs"},
      {{"--unique", "-t", "list", "old.bbs", "new.bbs"}, R"(exec "$0" "$@" >> new.bbs)", "new.bbs"},
      {{"--sort=phone", "-t", "csv", "old.bbs"}, R"(exec "$0" "$@" 1<>old.bbs)", "old.bbs"},
      {{"-t", "jsonl", "old.bbs", "new.bbs"}, R"(exec "$0" "$@" >> new.bbs)", "new.bbs"},
      // A check's verdicts are no version of a list: appended to one or written over its start,
      // they would damage it. Only a file empty when the check began, or the one -o replaces
      // once it is done, is its own output (ACheckTellsItsOwnOutputAsSuchAndJudgesTheRest).
      {{"--check", "old.bbs", "new.bbs"}, R"(exec "$0" "$@" >> new.bbs)", "new.bbs"},
      {{"--check", "old.bbs", "new.bbs"}, R"(exec "$0" "$@" 1<>new.bbs)", "new.bbs"},
      {{"--check", "-"}, R"(exec "$0" "$@" < new.bbs >> new.bbs)", "standard input"},
      {{"--check", "-o", "/dev/stdout", "old.bbs", "new.bbs"},
       R"(exec "$0" "$@" >> new.bbs)",
       "new.bbs"},
      // Beneath a folder, found before the first verdict is written.
      {{"--check", "old.bbs", "lists"},
       R"(rm -rf lists && mkdir lists && ln new.bbs lists/edition.bbs && exec "$0" "$@" >> new.bbs)",
       "lists/edition.bbs"},
  };
  const std::string old_list = ReadFile(dir_ / "old.bbs");
  const std::string new_list = ReadFile(dir_ / "new.bbs");
  for (const Case& c : cases) {
    const std::string what = ::testing::PrintToString(c.arguments) + " " + c.script;
    const ProgramRun run = Through(c.script, c.arguments);
    EXPECT_EQ(run.exit_code, 55) << what << "\n" << run.error;
    EXPECT_EQ(run.error, std::string("vorn: ") + c.refused +
                             ": File Already Open. (it is also where the output goes)\n")
        << what;
    EXPECT_TRUE(ReadFile(dir_ / "old.bbs") == old_list) << what;
    EXPECT_TRUE(ReadFile(dir_ / "new.bbs") == new_list) << what;
    EXPECT_EQ(run.output, "") << what;
  }
  // Nor is anything left beside them.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 3);
}

// Standard error onto an input (a log kept among the lists: vorn ... dump/* 2>>dump/log.txt):
// what the job tells would be written into what it reads. Every verb refuses it, 55, before
// anything is written: its refusal too, whose line would land in the input.
TEST_F(InputsNeverWritten, EveryVerbRefusesAnInputThatIsWhereStandardErrorGoes) {
  const std::vector<std::string> cases[][2] = {
      {{"-t", "csv", "old.bbs", "new.bbs"}, {R"(exec "$0" "$@" 2>>new.bbs)"}},
      {{"-t", "csv", "-o", "out.csv", "-"}, {R"(exec "$0" "$@" < new.bbs 2<>new.bbs)"}},
      {{"--unique", "--keep-going", "-t", "csv", "old.bbs", "missing.bbs", "new.bbs"},
       {R"(exec "$0" "$@" 2>>new.bbs)"}},
      {{"--diff", "old.bbs", "new.bbs"}, {R"(exec "$0" "$@" 2>>new.bbs)"}},
      {{"--diff=system,sysop,description", "new.bbs", "old.bbs"}, {R"(exec "$0" "$@" 2>>new.bbs)"}},
      {{"--check", "-t", "jsonl", "old.bbs", "new.bbs"}, {R"(exec "$0" "$@" 2>>new.bbs)"}},
      {{"--check", "-o", "verdicts.txt", "old.bbs", "lists"},
       {R"(rm -rf lists && mkdir lists && ln new.bbs lists/edition.bbs && exec "$0" "$@" 2>>new.bbs)"}},
  };
  const std::string old_list = ReadFile(dir_ / "old.bbs");
  const std::string new_list = ReadFile(dir_ / "new.bbs");
  for (const auto& [arguments, script] : cases) {
    const std::string what = ::testing::PrintToString(arguments) + " " + script[0];
    const ProgramRun run = Through(script[0], arguments);
    EXPECT_EQ(run.exit_code, 55) << what << "\n" << run.error;
    EXPECT_EQ(run.output, "") << what;
    EXPECT_TRUE(ReadFile(dir_ / "old.bbs") == old_list) << what;
    EXPECT_TRUE(ReadFile(dir_ / "new.bbs") == new_list) << what;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.csv")) << what;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "verdicts.txt")) << what;
  }
  // Standard error elsewhere, or where the verdicts go: the job runs as ever.
  const ProgramRun logged = Through(R"(exec "$0" "$@" 2>>log.txt)", {"-t", "csv", "new.bbs"});
  EXPECT_EQ(logged.exit_code, 0);
  EXPECT_NE(logged.output, "");
  std::filesystem::remove_all(dir_ / "lists");
  std::filesystem::create_directory(dir_ / "lists");
  WriteFile(dir_ / "lists" / "a.bbs", old_list);
  const ProgramRun both =
      Through(R"(exec "$0" "$@" > lists/verdicts.txt 2>&1)", {"--check", "lists"});
  EXPECT_EQ(both.exit_code, 0);
  EXPECT_EQ(ReadFile(dir_ / "lists" / "verdicts.txt"),
            "lists/a.bbs: list (by its extension), 30 entries, sound\n"
            "lists/verdicts.txt: the output of this check, not judged\n");
}

// vorn --check * > verdicts.txt, run twice: the second run finds its own output among the
// files, half written, tells it as such and judges the rest as the first run did.
TEST_F(InputsNeverWritten, ACheckTellsItsOwnOutputAsSuchAndJudgesTheRest) {
  WriteFile(dir_ / "cut.csv", "phone\r\n\"never closed\r\n");
  for (const bool json : {false, true}) {
    const std::string verdicts = json ? "verdicts.jsonl" : "verdicts.txt";
    const std::string script = R"(exec "$0" "$@" * > )" + verdicts;
    std::vector<std::string> arguments = {"--check"};
    if (json) arguments.insert(arguments.end(), {"-t", "jsonl"});
    const ProgramRun first = Through(script, arguments);
    const std::string first_verdicts = ReadFile(dir_ / verdicts);
    const ProgramRun second = Through(script, arguments);
    const std::string second_verdicts = ReadFile(dir_ / verdicts);
    EXPECT_EQ(first.exit_code, 62) << verdicts;
    EXPECT_EQ(second.exit_code, first.exit_code) << verdicts;
    EXPECT_EQ(second.error, "") << verdicts;
    // The same verdicts, and one more line: the output's own, in its place among the names.
    std::string expected = first_verdicts;
    const std::string own =
        json ? R"({"input":")" + verdicts +
                   R"(","format":null,"decided_by":null,"looks_like":null,"encoding":null,)"
                   R"("encoding_decided_by":null,"entries":0,"sound":null,"status":0,)"
                   R"("findings":[],"failure":null,"output":true,"same_as":null,"link_to":null})"
                   "\n"
             : verdicts + ": the output of this check, not judged\n";
    expected += own;  // the last of the names
    EXPECT_EQ(second_verdicts, expected) << verdicts;
    std::remove((dir_ / verdicts).c_str());
  }
  // The same beneath a folder, and with -o, whose file is replaced only once the check is
  // done, so that nothing is written into it while it is read: whatever it holds (empty, the
  // verdicts of the run before, a list), it is the output's, and a second run tells the same.
  std::filesystem::create_directory(dir_ / "lists");
  WriteFile(dir_ / "lists" / "a.bbs", ReadFile(dir_ / "old.bbs"));
  const std::string expected =
      "lists/a.bbs: list (by its extension), 30 entries, sound\n"
      "lists/verdicts.txt: the output of this check, not judged\n";
  const std::vector<std::string> check = {"--check", "lists"};
  const std::vector<std::string> check_to = {"--check", "-o", "lists/verdicts.txt", "lists"};
  const std::pair<std::string, const std::vector<std::string>*> runs[] = {
      {R"(exec "$0" "$@" > lists/verdicts.txt)", &check},
      {R"(: > lists/verdicts.txt && exec "$0" "$@")", &check_to},
      {R"(exec "$0" "$@")", &check_to},
      {R"(cp old.bbs lists/verdicts.txt && exec "$0" "$@")", &check_to},
  };
  for (const auto& [script, arguments_of] : runs) {
    const std::vector<std::string>& arguments = *arguments_of;
    const ProgramRun run = Through(script, arguments);
    EXPECT_EQ(run.exit_code, 0) << script << run.error;
    EXPECT_EQ(ReadFile(dir_ / "lists" / "verdicts.txt"), expected) << script;
  }
  // Named among the inputs as well.
  const ProgramRun named = Through(R"(exec "$0" "$@")", {"--check", "-o", "lists/verdicts.txt",
                                                         "lists/a.bbs", "lists/verdicts.txt"});
  EXPECT_EQ(named.exit_code, 0) << named.error;
  EXPECT_EQ(ReadFile(dir_ / "lists" / "verdicts.txt"), expected);
}

}  // namespace
}  // namespace vorn::testing
