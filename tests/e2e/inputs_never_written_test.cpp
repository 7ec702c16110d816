// No verb writes into what it reads: the file standard output goes to is never read as an
// input, decided on the open files (device and inode) before anything is written. A
// conversion or a comparison refuses it (55); a check tells it as its own output, unjudged,
// and judges the rest.
#include <gtest/gtest.h>

#include <string>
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
      // A check's verdicts are no version of a list: appended to one, written over its start or
      // put in its place, they would damage it. Only a file empty when the check began is its
      // own output (ACheckTellsItsOwnOutputAsSuchAndJudgesTheRest).
      {{"--check", "old.bbs", "new.bbs"}, R"(exec "$0" "$@" >> new.bbs)", "new.bbs"},
      {{"--check", "old.bbs", "new.bbs"}, R"(exec "$0" "$@" 1<>new.bbs)", "new.bbs"},
      {{"--check", "-"}, R"(exec "$0" "$@" < new.bbs >> new.bbs)", "standard input"},
      {{"--check", "-t", "jsonl", "-o", "lists/notes.txt", "old.bbs", "lists/notes.txt"},
       R"(rm -rf lists && mkdir lists && ln new.bbs lists/notes.txt && exec "$0" "$@")",
       "lists/notes.txt"},
      {{"--check", "-o", "/dev/stdout", "old.bbs", "new.bbs"},
       R"(exec "$0" "$@" >> new.bbs)",
       "new.bbs"},
      // Beneath a folder, found before the first verdict is written.
      {{"--check", "old.bbs", "lists"},
       R"(rm -rf lists && mkdir lists && ln new.bbs lists/edition.bbs && exec "$0" "$@" >> new.bbs)",
       "lists/edition.bbs"},
      {{"--check", "-o", "lists/notes.txt", "lists"},
       R"(rm -rf lists && mkdir lists && ln new.bbs lists/notes.txt && exec "$0" "$@")",
       "lists/notes.txt"},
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
  // The same beneath a folder, and with -o onto a file that is empty: its place is the
  // output's, and nothing of the user's is in it.
  std::filesystem::create_directory(dir_ / "lists");
  WriteFile(dir_ / "lists" / "a.bbs", ReadFile(dir_ / "old.bbs"));
  for (const std::string script :
       {R"(exec "$0" "$@" > lists/verdicts.txt)", R"(: > lists/verdicts.txt && exec "$0" "$@")"}) {
    std::vector<std::string> arguments = {"--check", "lists"};
    if (script.starts_with(":")) arguments.insert(arguments.end(), {"-o", "lists/verdicts.txt"});
    const ProgramRun run = Through(script, arguments);
    EXPECT_EQ(run.exit_code, 0) << script << run.error;
    EXPECT_EQ(ReadFile(dir_ / "lists" / "verdicts.txt"),
              "lists/a.bbs: list (by its extension), 30 entries, sound\n"
              "lists/verdicts.txt: the output of this check, not judged\n")
        << script;
  }
}

}  // namespace
}  // namespace vorn::testing
