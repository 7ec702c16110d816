// Where each entry came from (--source), damaged entries left out (--skip-damaged), and a job
// that goes on past an input it cannot read (--keep-going): what each writes, tells and
// gives as its status, and what reading the output back makes of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

// Entries as the import writes them (each text alone, blanks after it), which every text
// format gives back byte for byte, each of its own phone.
std::string Entries(int first, int count) {
  std::string bytes;
  for (int i = first; i < first + count; ++i) {
    bytes += EntryBytes({.phone = "555-01" + std::to_string(10 + i),
                         .first_date = 0x2B2C0000 + i,
                         .last_date = 0x2B2C0000 + i});
  }
  return bytes;
}

// Each piece found in `text` in its order, none left over between the last and the end.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& pieces) {
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    const std::size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "no " << piece << " after " << at << " in\n" << text;
    at = found + piece.size();
  }
  EXPECT_EQ(at, text.size()) << text;
}

class Provenance : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "a.bbs", Entries(1, 2));
    WriteFile(dir_ / "b.bbs", Entries(3, 1));
  }
  ProgramRun Vorn(const std::vector<std::string>& arguments,
                  std::optional<std::string> input = std::nullopt,
                  const std::string& sort_memory = "") {
    RunOptions options;
    options.separate_error = true;
    options.input = std::move(input);
    options.extra_environment = {"TZ=UTC", "TMPDIR=" + dir_.path().string()};
    if (!sort_memory.empty())
      options.extra_environment.push_back("VORN_SORT_MEMORY=" + sort_memory);
    return RunVorn(dir_.path(), arguments, options);
  }

  TempDir dir_;
};

// Each entry names its input as the command line gave it ("standard input" for
// standard input, as --check names it) and its number there, in every format that has room for it:
// two columns after the nine, or two members after the nine and before "areas".
TEST_F(Provenance, EachEntryNamesItsInputAndItsNumberThere) {
  struct Case {
    std::string format;
    std::vector<std::string> pieces;  // in order: the end of the header, then each row's end
  };
  const Case cases[] = {
      {"csv",
       {"added_by,source,source_entry\r\n", ",a.bbs,1\r\n", ",a.bbs,2\r\n", ",standard input,1\r\n",
        ",./b.bbs,1\r\n"}},
      {"tsv",
       {"added_by\tsource\tsource_entry\r\n", "\ta.bbs\t1\r\n", "\ta.bbs\t2\r\n",
        "\tstandard input\t1\r\n", "\t./b.bbs\t1\r\n"}},
      {"jsonl",
       {R"("added_by":"Tester","source":"a.bbs","source_entry":1})"
        "\n",
        R"("source":"a.bbs","source_entry":2})"
        "\n",
        R"("source":"standard input","source_entry":1})"
        "\n",
        R"("source":"./b.bbs","source_entry":1})"
        "\n"}},
      {"json",
       {"[\n", R"("source":"a.bbs","source_entry":1},)", R"("source":"a.bbs","source_entry":2},)",
        R"("source":"standard input","source_entry":1},)",
        R"("source":"./b.bbs","source_entry":1})", "\n]\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const ProgramRun run =
        Vorn({"-q", "--source", "-t", c.format, "a.bbs", "-", "./b.bbs"}, Entries(7, 1));
    ASSERT_EQ(run.exit_code, 0) << run.error;
    ExpectInOrder(run.output, c.pieces);
  }
  // An entry whose fields hold more than their texts carries its areas after the source.
  WriteFile(dir_ / "old.bbs", EntryBytes({.phone = "555-0199", .filler = '\0'}));
  const ProgramRun old = Vorn({"-q", "--source", "-t", "jsonl", "old.bbs"});
  EXPECT_NE(old.output.find(R"(,"source":"old.bbs","source_entry":1,"areas":{"phone":)"),
            std::string::npos)
      << old.output;
}

// A name is written so that no cell or member holds a line end, every output stays UTF-8 and
// no two names are written alike: in JSON as the program's JSON writes names (a byte that is
// not UTF-8 as the lone surrogate \udcXX, which Python's os.fsencode gives back as the
// byte); in CSV and TSV as its messages show them (\xHH, \t, a backslash doubled), quoted
// where the format quotes a text, and guarded as a text is (--no-formula-guard: not).
TEST_F(Provenance, ANameIsWrittenAsEachFormatCarriesIt) {
  struct Case {
    std::string name;
    std::string csv;
    std::string tsv;
    std::string json;
  };
  const Case cases[] = {
      {"plain list.bbs", "plain list.bbs", "plain list.bbs", R"("plain list.bbs")"},
      {R"(a,b"c.bbs)", R"("a,b""c.bbs")", R"(a,b"c.bbs)", R"("a,b\"c.bbs")"},
      {R"("quoted".bbs)", R"("""quoted"".bbs")", R"("""quoted"".bbs")", R"("\"quoted\".bbs")"},
      {"=1+1.bbs", "'=1+1.bbs", "'=1+1.bbs", R"("=1+1.bbs")"},
      {"x\xE9\ty\\z.bbs", R"(x\xE9\ty\\z.bbs)", R"(x\xE9\ty\\z.bbs)", R"("x\udce9\u0009y\\z.bbs")"},
      {"caf\xC3\xA9.bbs", "caf\xC3\xA9.bbs", "caf\xC3\xA9.bbs", "\"caf\xC3\xA9.bbs\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir_ / c.name, Entries(1, 1));
    const std::string ending = ",1\r\n";
    EXPECT_TRUE(
        Vorn({"-q", "--source", "-t", "csv", c.name}).output.ends_with("," + c.csv + ending));
    EXPECT_TRUE(
        Vorn({"-q", "--source", "-t", "tsv", c.name}).output.ends_with("\t" + c.tsv + "\t1\r\n"));
    EXPECT_TRUE(Vorn({"-q", "--source", "-t", "jsonl", c.name})
                    .output.ends_with(",\"source\":" + c.json + ",\"source_entry\":1}\n"));
  }
  // The guard's apostrophe is counted as any text's; without the guard the name stands as
  // it is.
  const ProgramRun guarded = Vorn({"--source", "-t", "csv", "=1+1.bbs"});
  EXPECT_NE(guarded.error.find("vorn: 1 text beginning with = + - or @ written after an "
                               "apostrophe"),
            std::string::npos)
      << guarded.error;
  EXPECT_TRUE(Vorn({"-q", "--source", "--no-formula-guard", "-t", "csv", "=1+1.bbs"})
                  .output.ends_with(",=1+1.bbs,1\r\n"));
}

// What --source wrote is the program's own: read back from any of the four formats it is
// passed over without a word (under any spelling of its names), and the list comes back
// byte for byte.
TEST_F(Provenance, WhatItWroteIsReadBackWithoutAWord) {
  WriteFile(dir_ / "old.bbs", EntryBytes({.phone = "555-0199", .filler = '\0'}));
  for (const std::string format : {"csv", "tsv", "jsonl", "json"}) {
    SCOPED_TRACE(format);
    const std::string written = "written." + format;
    // CSV and TSV do not carry the old list's filler, and say so.
    const std::vector<std::string> inputs = format == "csv" || format == "tsv"
                                                ? std::vector<std::string>{"a.bbs", "b.bbs"}
                                                : std::vector<std::string>{"a.bbs", "old.bbs"};
    ASSERT_EQ(Vorn({"-q", "--source", "-o", written, inputs[0], inputs[1]}).exit_code, 0);
    const ProgramRun back = Vorn({"-t", "list", written});
    EXPECT_EQ(back.exit_code, 0);
    EXPECT_EQ(back.error, "");
    EXPECT_EQ(back.output, ReadFile(dir_ / inputs[0]) + ReadFile(dir_ / inputs[1]));
  }
  // Another tool's spelling of the same names, and a value of any kind, are the same.
  WriteFile(dir_ / "edited.jsonl",
            R"({"phone":"555-0111","Source":{"input":"a.bbs"},"source entry":"1"})"
            "\n");
  WriteFile(dir_ / "edited.csv", "phone,Source,SOURCE_ENTRY\r\n555-0111,a.bbs,1\r\n");
  for (const std::string name : {"edited.jsonl", "edited.csv"}) {
    const ProgramRun back = Vorn({"-t", "csv", "--stamp=@0", name});
    EXPECT_EQ(back.exit_code, 0) << name;
    EXPECT_EQ(back.error, "") << name;
  }
}

// The entries --check calls damaged are left out, and each input's count is told, a line
// each; the entries after them keep their numbers in their input, in messages and in
// --source, standard input's as any.
TEST_F(Provenance, DamagedEntriesAreLeftOutAndCountedAnInput) {
  const std::string zeros(173, '\0');
  const std::string past = EntryBytes({.phone = "555-0150", .phone_length = 200});
  WriteFile(dir_ / "dump.bbs", Entries(1, 1) + zeros + past + Entries(2, 1) + zeros);
  WriteFile(dir_ / "areas.jsonl",
            R"({"phone":"555-0160","areas":{"system":{"length":250,"area":"x"}}})"
            "\n" +
                std::string(R"({"phone":"555-0161"})") + "\n");
  const ProgramRun run = Vorn(
      {"--skip-damaged", "--source", "--stamp=@0", "-t", "jsonl", "dump.bbs", "areas.jsonl", "-"},
      Entries(5, 1) + zeros);
  EXPECT_EQ(run.exit_code, 0);
  ExpectInOrder(run.output,
                {R"("phone":"555-0111")", R"("source":"dump.bbs","source_entry":1})",
                 R"("phone":"555-0112")", R"("source":"dump.bbs","source_entry":4})",
                 R"("phone":"555-0161")", R"("source":"areas.jsonl","source_entry":2})",
                 R"("phone":"555-0115")", R"("source":"standard input","source_entry":1})", "\n"});
  EXPECT_EQ(run.error,
            "vorn: dump.bbs: 3 damaged entries left out (the first: entry 2)\n"
            "vorn: areas.jsonl: 1 damaged entry left out (entry 1)\n"
            "vorn: standard input: 1 damaged entry left out (entry 2)\n");
  // Asked for, what is left out is no warning that --strict refuses; -q says nothing of it.
  EXPECT_EQ(Vorn({"--strict", "--skip-damaged", "-t", "csv", "dump.bbs"}).exit_code, 0);
  const ProgramRun quiet = Vorn({"-q", "--skip-damaged", "-t", "csv", "dump.bbs"});
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.error, "");
  // Without it, the damage is told and converted as it stands; a sound list is the same with
  // it as without.
  const ProgramRun kept = Vorn({"-t", "list", "dump.bbs"});
  EXPECT_EQ(kept.output, ReadFile(dir_ / "dump.bbs"));
  EXPECT_NE(kept.error.find("entry 2, an entry of zero bytes only, read as it stands"),
            std::string::npos)
      << kept.error;
  const ProgramRun sound = Vorn({"--skip-damaged", "-t", "list", "a.bbs"});
  EXPECT_EQ(sound.output, ReadFile(dir_ / "a.bbs"));
  EXPECT_EQ(sound.error, "");
}

// Through the curator each entry kept is written with its own input and number, whichever
// path finds the doubles or sorts (the keys held in memory, their places sorted, the entries
// sorted), the numbers going on past the damaged entries left out before it.
TEST_F(Provenance, TheSourceOfAnEntryKeptIsItsOwn) {
  const std::string zeros(173, '\0');
  const auto phone = [](int i) { return EntryBytes({.phone = "555-010" + std::to_string(i)}); };
  WriteFile(dir_ / "dump.bbs", phone(1) + zeros +
                                   EntryBytes({.phone = "555-0150", .phone_length = 200}) +
                                   phone(3) + phone(1));
  WriteFile(dir_ / "other.bbs", phone(3) + phone(4));
  const std::string piped = phone(4) + zeros + phone(5);
  struct Case {
    std::vector<std::string> stages;
    std::vector<std::string> kept;  // phone's last digit, source, number
    std::vector<std::string> told;  // among what standard error holds
  };
  const Case cases[] = {
      {{"--unique"}, {"1 dump.bbs 1", "3 dump.bbs 4", "4 other.bbs 2", "5 standard input 3"}, {}},
      {{"--unique", "--keep-last"},
       {"1 dump.bbs 5", "3 other.bbs 1", "4 standard input 1", "5 standard input 3"},
       {}},
      {{"--unique", "--show-doubles"},
       {"1 dump.bbs 1", "3 dump.bbs 4", "4 other.bbs 2", "5 standard input 3"},
       {"dump.bbs: entry 5, a double of dump.bbs's entry 1",
        "other.bbs: entry 1, a double of dump.bbs's entry 4",
        "standard input: entry 1, a double of other.bbs's entry 2"}},
      // A key wider than a prefix: the entries themselves sorted.
      {{"--unique=phone,system,sysop,description"},
       {"1 dump.bbs 1", "3 dump.bbs 4", "4 other.bbs 2", "5 standard input 3"},
       {}},
      {{"--sort=phone"},
       {"1 dump.bbs 1", "1 dump.bbs 5", "3 dump.bbs 4", "3 other.bbs 1", "4 other.bbs 2",
        "4 standard input 1", "5 standard input 3"},
       {}},
      {{"--sort=phone", "--unique"},
       {"1 dump.bbs 1", "3 dump.bbs 4", "4 other.bbs 2", "5 standard input 3"},
       {}},
  };
  for (const Case& c : cases) {
    for (const std::string memory : {"", "2000"}) {
      SCOPED_TRACE(::testing::PrintToString(c.stages) + " " + memory);
      std::vector<std::string> arguments{"--skip-damaged", "--source", "-t", "jsonl"};
      arguments.insert(arguments.end(), c.stages.begin(), c.stages.end());
      for (const std::string input : {"dump.bbs", "other.bbs", "-"}) arguments.push_back(input);
      const ProgramRun run = Vorn(arguments, piped, memory);
      ASSERT_EQ(run.exit_code, 0) << run.error;
      std::vector<std::string> pieces;
      for (const std::string& kept : c.kept) {
        const std::size_t space = kept.rfind(' ');
        pieces.push_back(R"("phone":"555-010)" + kept.substr(0, 1) + "\"");
        pieces.push_back(R"("source":")" + kept.substr(2, space - 2) + R"(","source_entry":)" +
                         kept.substr(space + 1) + "}\n");
      }
      ExpectInOrder(run.output, pieces);
      for (const std::string& told : c.told) {
        EXPECT_NE(run.error.find("vorn: " + told + " (phone_digits "), std::string::npos)
            << run.error;
      }
      EXPECT_NE(run.error.find("vorn: dump.bbs: 2 damaged entries left out (the first: entry 2)"),
                std::string::npos)
          << run.error;
    }
  }
}

// An input that cannot be read is told, as the run would end with it, and passed over; the
// others are converted into the output, which is written, and the status is the first such
// input's. What was read of an input before it failed stays in the output.
TEST_F(Provenance, AnInputThatCannotBeReadIsPassedOver) {
  const std::string good = Entries(1, 2) + Entries(3, 1);
  const auto written = [&](const std::string& bytes, const std::string& format) {
    WriteFile(dir_ / "piece.bbs", bytes);
    return Vorn({"-q", "-t", format, "piece.bbs"}).output;
  };
  const auto jsonl = [&](const std::string& bytes) { return written(bytes, "jsonl"); };
  std::string unended = written(Entries(5, 2), "json");
  unended.resize(unended.size() - 3);  // without "\n]\n"
  WriteFile(dir_ / "notes.csv", "hello\r\n");
  std::filesystem::create_directory(dir_ / "folder");
  WriteFile(dir_ / "unended.json", unended);
  WriteFile(dir_ / "broken.jsonl", jsonl(Entries(5, 1)) + "{\"phone\":\n");
  WriteFile(dir_ / "long.csv", "phone\r\n" + std::string(30, '5') + "\r\n");
  struct Case {
    std::vector<std::string> arguments;  // a.bbs and b.bbs around the failing input
    int status;
    // The line told, as the run would end with the failure, then what says it was passed
    // over (the readers' own words between them are theirs to choose).
    std::string failure;
    std::string passed_over;
    std::string kept;  // of the failing input, as JSON Lines
  };
  const Case cases[] = {
      {{"a.bbs", "nosuch.bbs", "b.bbs"},
       53,
       "vorn: nosuch.bbs: File Not Found. (No such file or directory)",
       "; passed over\n",
       ""},
      {{"nosuch.bbs", "a.bbs", "b.bbs"},
       53,
       "vorn: nosuch.bbs: File Not Found. (No such file or directory)",
       "; passed over\n",
       ""},
      {{"a.bbs", "notes.csv", "b.bbs"},
       54,
       "vorn: notes.csv: Bad File Mode. (not CSV:",
       "; passed over\n",
       ""},
      {{"a.bbs", "folder", "b.bbs"},
       75,
       "vorn: folder: Path/File access error. (a folder, not a file: name the files in it, as "
       "folder/* does) (Is a directory)",
       "; passed over\n",
       ""},
      {{"a.bbs", "unended.json", "b.bbs"},
       62,
       "vorn: unended.json: Input past end of file. (",
       "; passed over after its first 2 entries\n",
       jsonl(Entries(5, 2))},
      {{"a.bbs", "broken.jsonl", "b.bbs"},
       54,
       "vorn: broken.jsonl: Bad File Mode. (line 2",
       "; passed over after its first entry\n",
       jsonl(Entries(5, 1))},
      // A warning --strict makes an error is a failure of its input like any other.
      {{"--strict", "a.bbs", "long.csv", "b.bbs"},
       50,
       "vorn: long.csv: Field OverFlow. (entry 1, phone: a text of 30 characters for a field of "
       "20",
       "; passed over\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    std::vector<std::string> arguments{"--keep-going", "-q", "--stamp=@0", "-o", "out.jsonl"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramRun run = Vorn(arguments);
    EXPECT_EQ(run.exit_code, c.status);
    EXPECT_TRUE(run.error.starts_with(c.failure)) << run.error;
    EXPECT_TRUE(run.error.ends_with(c.passed_over)) << run.error;
    EXPECT_EQ(std::count(run.error.begin(), run.error.end(), '\n'), 1) << run.error;
    const std::string a = jsonl(ReadFile(dir_ / "a.bbs"));
    const std::string b = jsonl(ReadFile(dir_ / "b.bbs"));
    const bool failing_first = c.arguments[0] == "nosuch.bbs";
    std::string expected = a;
    if (!failing_first) expected += c.kept;
    expected += b;
    EXPECT_EQ(ReadFile(dir_ / "out.jsonl"), expected);
  }
  // Every failure is told, the first one's number the status; with none opened the output is
  // written all the same, and without a format to write, nothing is.
  ProgramRun run = Vorn({"--keep-going", "-o", "out.csv", "nosuch.bbs", "notes.csv"});
  EXPECT_EQ(run.exit_code, 53);
  EXPECT_NE(run.error.find("nosuch.bbs: File Not Found."), std::string::npos);
  EXPECT_NE(run.error.find("notes.csv: Bad File Mode."), std::string::npos);
  EXPECT_EQ(ReadFile(dir_ / "out.csv").substr(0, 6), "phone,");
  run = Vorn({"--keep-going", "nosuch.bbs"});
  EXPECT_EQ(run.exit_code, 53);
  EXPECT_EQ(run.output, "");
  // Without it, the first failure ends the run, and -o is not written.
  run = Vorn({"-q", "-o", "other.jsonl", "a.bbs", "nosuch.bbs", "b.bbs"});
  EXPECT_EQ(run.exit_code, 53);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "other.jsonl"));
}

// A failure of the output is never passed over: the run ends with it, as it always did.
TEST_F(Provenance, AFailureOfTheOutputEndsTheRun) {
  WriteFile(dir_ / "big.bbs", Entries(1, 4000));
  const ProgramRun run =
      Vorn({"--keep-going", "-q", "-t", "csv", "-o", "/dev/full", "big.bbs", "a.bbs", "big.bbs"});
  EXPECT_EQ(run.exit_code, 61);
  EXPECT_EQ(run.error.find("passed over"), std::string::npos) << run.error;
}

}  // namespace
}  // namespace vorn::testing
