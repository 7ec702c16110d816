// The messages of the new command line, end to end: one message a line whatever the data
// and the names hold, a text from the data no longer than a message shows, and every
// warning of every kind counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

// Splits at LF. A final LF adds no empty line, while an unterminated rest still counts as one:
// "a\n\nb" gives "a", "" and "b". The break is needed because `npos + 1` wraps to 0, which would
// start the loop over from the beginning.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string Repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

class MessageLines : public ::testing::Test {
 protected:
  // Captures standard error apart, so that `run.error` can be compared line by line, and fixes the
  // time zone. Other options of the caller, such as a prefix, are kept, but an `extra_environment`
  // it sets is replaced.
  ProgramRun Vorn(const std::vector<std::string>& arguments, RunOptions options = {}) {
    options.separate_error = true;
    options.extra_environment = {"TZ=UTC"};
    return RunVorn(dir_.path(), arguments, options);
  }

  TempDir dir_;
};

// Names and dates that hold line ends and control characters, as a file may hold them to
// forge lines of a log: each message stays one line, its text shown with escapes.
TEST_F(MessageLines, EveryMessageIsOneLineWhateverTheDataAndNamesHold) {
  WriteFile(dir_ / "member.jsonl", R"({"phone":"1","x\nvorn: all.bbs: sound":1})"
                                   "\n");
  WriteFile(dir_ / "value.jsonl", R"({"phone":"1","\u001b[2J\r":tru})"
                                  "\n");
  WriteFile(dir_ / "area.jsonl", R"({"areas":{"no\u000Afield":{}}})"
                                 "\n");
  WriteFile(dir_ / "date.json", R"([{"first_recorded":"1996\t\u0007"}])");
  // Escapes of characters a terminal or a log may take for a line's end or a control.
  WriteFile(dir_ / "escaped.jsonl", R"({"phone":"1","x\u0085y":1,"a\u2028b":2})"
                                    "\n");
  WriteFile(dir_ / "escaped_date.jsonl", R"({"phone":"1","last_edited":"\u2029x\u0085"})"
                                         "\n");
  WriteFile(dir_ / "column.csv", "phone,\"notes\nvorn: column.csv: sound\"\r\n1,2\r\n");
  WriteFile(dir_ / "date.csv", "phone,first_recorded\r\n1,\"1996-01-01\nvorn: forged\"\r\n");
  WriteFile(dir_ / "cut\n.csv", "speed\r\n" + Repeated("115200\r\n", 5));
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::size_t lines;
    std::string shown;  // a part of the messages
  };
  const Case cases[] = {
      {{"-t", "csv", "member.jsonl"},
       0,
       1,
       R"(vorn: member.jsonl: warning: entry 1, the member "x\nvorn: all.bbs: sound" is no field)"},
      {{"-t", "csv", "--strict", "member.jsonl"}, 54, 1, R"("x\nvorn: all.bbs: sound")"},
      {{"-t", "csv", "value.jsonl"}, 54, 2, R"(line 1: the member "\x1B[2J\r": a value)"},
      {{"-t", "csv", "area.jsonl"}, 54, 1, R"(the member "areas.no\nfield": no field of a list)"},
      {{"-t", "csv", "date.json"},
       54,
       1,
       R"(first_recorded: not a date (YYYY-MM-DDTHH:MM:SS): "1996\t\x07")"},
      {{"-t", "csv", "escaped.jsonl"}, 0, 2, R"(the member "x\u0085y" is no field)"},
      {{"-t", "csv", "escaped.jsonl"}, 0, 2, R"(the member "a\u2028b" is no field)"},
      {{"-t", "csv", "escaped_date.jsonl"},
       54,
       1,
       R"(last_edited: not a date (YYYY-MM-DDTHH:MM:SS): "\u2029x\u0085")"},
      {{"-t", "jsonl", "column.csv"}, 0, 1, R"(the column "notes\nvorn: column.csv: sound" is)"},
      {{"-t", "jsonl", "date.csv"},
       54,
       1,
       R"(not a date (YYYY-MM-DDTHH:MM:SS): "1996-01-01\nvorn: forged")"},
      // A name the user gave is shown whole, its control characters as escapes.
      {{"-t", "jsonl", "cut\n.csv"},
       0,
       4,
       R"(vorn: cut\n.csv: warning: 2 more texts cut to fit their fields)"},
      {{"-t", "csv", "gone\n.bbs"}, 53, 1, R"(vorn: gone\n.bbs: File Not Found.)"},
      {{"-o", "out\n.xyz", "member.jsonl"},
       2,
       1,
       R"(the extension of 'out\n.xyz' names no format)"},
      // Every text of the command line that a message shows, the same way.
      {{"--diff=\x1b[2J", "member.jsonl", "column.csv"},
       2,
       1,
       R"(vorn: --diff names no key: '\x1B[2J'. Try 'vorn --help'.)"},
      {{"--unique=\x1b]0;title\x07", "member.jsonl"},
       2,
       1,
       R"(--unique names no key: '\x1B]0;title\x07')"},
      {{"--sort=a\nvorn: b", "member.jsonl"}, 2, 1, R"(--sort names no key: 'a\nvorn: b')"},
      {{"-t", "c\rsv", "member.jsonl"}, 2, 1, R"(unknown format 'c\rsv' for --to)"},
      {{"--bogus\x1b", "member.jsonl"}, 2, 1, R"(unrecognized option '--bogus\x1B')"},
  };
  for (const Case& c : cases) {
    const std::string what = ::testing::PrintToString(c.arguments);
    const ProgramRun run = Vorn(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << what << ": " << run.error;
    const std::vector<std::string> lines = LinesOf(run.error);
    EXPECT_EQ(lines.size(), c.lines) << what << ": " << run.error;
    for (const std::string& line : lines)
      EXPECT_TRUE(line.starts_with("vorn: ")) << what << ": " << line;
    EXPECT_NE(run.error.find(c.shown), std::string::npos) << what << ": " << run.error;
  }
  // --check's verdicts: a line an input and one a finding shown, each input by its name.
  const ProgramRun check =
      Vorn({"--check", "member.jsonl", "column.csv", "date.csv", "cut\n.csv", "gone\n.bbs"});
  EXPECT_EQ(check.exit_code, 54);
  const std::vector<std::string> verdicts = LinesOf(check.output);
  ASSERT_EQ(verdicts.size(), 10u) << check.output;
  const std::vector<std::size_t> inputs_at = {0, 2, 4, 5, 9};
  const std::vector<std::string> names = {
      "member.jsonl: ", "column.csv: ", "date.csv: ", R"(cut\n.csv: )", R"(gone\n.bbs: )"};
  for (std::size_t i = 0, input = 0; i < verdicts.size(); ++i) {
    if (input < inputs_at.size() && i == inputs_at[input]) {
      EXPECT_TRUE(verdicts[i].starts_with(names[input])) << verdicts[i];
      ++input;
    } else {
      EXPECT_TRUE(verdicts[i].starts_with("  ")) << verdicts[i];
    }
  }
  EXPECT_EQ(LinesOf(Vorn({"--check", "-t", "jsonl", "member.jsonl", "column.csv", "date.csv",
                          "cut\n.csv", "gone\n.bbs"})
                        .output)
                .size(),
            5u);
}

// A member's name of a megabyte, in each of many lines: a message shows its first
// characters, and the run keeps no more of it than that.
TEST_F(MessageLines, ANameOfAnyLengthIsShownAndKeptShort) {
  constexpr int kLines = 24;
  std::string text;
  for (int i = 0; i < kLines; ++i) {
    text += R"({"phone":"1",")" + std::to_string(100 + i) + std::string(1'000'000, 'x') + "\":1}\n";
  }
  WriteFile(dir_ / "names.jsonl", text);
  // The peak memory of the run, which Python's resource module reads when the run ends.
  RunOptions measured;
  measured.prefix = {"python3", "-c",
                     "import resource, subprocess, sys\n"
                     "status = subprocess.run(sys.argv[1:]).returncode\n"
                     "open('peak', 'w').write(str(resource.getrusage("
                     "resource.RUSAGE_CHILDREN).ru_maxrss))\n"
                     "sys.exit(status)\n"};
  const ProgramRun run = Vorn({"-t", "csv", "names.jsonl"}, measured);
  EXPECT_EQ(run.exit_code, 0) << run.error;
  const std::string shown = "100" + std::string(61, 'x') + "...";
  EXPECT_EQ(LinesOf(run.error),
            (std::vector<std::string>{
                "vorn: names.jsonl: warning: entry 1, the member \"" + shown +
                    "\" is no field of a list, passed over",
                "vorn: names.jsonl: warning: entry 2, the member \"101" + std::string(61, 'x') +
                    "...\" is no field of a list, passed over",
                "vorn: names.jsonl: warning: entry 3, the member \"102" + std::string(61, 'x') +
                    "...\" is no field of a list, passed over",
                "vorn: names.jsonl: warning: 21 more columns passed over"}));
#ifndef VORN_SANITIZED
  // A line's megabyte is read through; 24 names kept whole would be 24 MB more. The bound
  // leaves room for the program itself, whose static build alone is some 2 MB.
  const long peak_kilobytes = std::stol(ReadFile(dir_ / "peak"));
  EXPECT_LT(peak_kilobytes, 16 * 1024);
#endif
  const ProgramRun check = Vorn({"--check", "names.jsonl"});
  EXPECT_EQ(LinesOf(check.output).at(1),
            "  entry 1, the member \"" + shown + "\" is no field of a list");
}

// Every kind of warning, however often it comes: the first three of each file shown, the
// rest counted; --check counts them all.
TEST_F(MessageLines, EveryWarningOfEveryKindIsCounted) {
  struct Case {
    const char* what;
    std::string name;
    std::string text;
    std::vector<std::string> first;  // the warnings shown, after "vorn: NAME: warning: "
    std::vector<std::string> counted;
    std::string found;  // in --check's verdict
  };
  const Case cases[] = {
      {"members given twice",
       "twice.jsonl",
       Repeated(R"({"phone":"1","phone":"2"})"
                "\n",
                10),
       {R"(entry 1, the member "phone" comes twice, the last one kept)",
        R"(entry 2, the member "phone" comes twice, the last one kept)",
        R"(entry 3, the member "phone" comes twice, the last one kept)"},
       {"7 more members given twice"},
       "members given twice: 10"},
      {"a member passed over",
       "over.json",
       "[" + Repeated(R"({"phone":"1","x":1},)", 9) + R"({"phone":"1","x":1}])",
       {R"(entry 1, the member "x" is no field of a list, passed over)",
        R"(entry 2, the member "x" is no field of a list, passed over)",
        R"(entry 3, the member "x" is no field of a list, passed over)"},
       {"7 more columns passed over"},
       "columns passed over: 10"},
      {"a member of an area passed over",
       "area.jsonl",
       Repeated(R"({"areas":{"phone":{"length":1,"area":"1","z":0}}})"
                "\n",
                10),
       {R"(entry 1, the member "areas.phone.z" is no part of an area, passed over)",
        R"(entry 2, the member "areas.phone.z" is no part of an area, passed over)",
        R"(entry 3, the member "areas.phone.z" is no part of an area, passed over)"},
       {"7 more columns passed over"},
       "columns passed over: 10"},
      {"fields beyond the header's, two a row",
       "beyond.csv",
       "phone\r\n" + Repeated("1,a,b\r\n", 10),
       {"entry 1, fields beyond the header's 1 columns, passed over",
        "entry 2, fields beyond the header's 1 columns, passed over",
        "entry 3, fields beyond the header's 1 columns, passed over"},
       {"7 more columns passed over"},
       "columns passed over: 10"},
      {"two kinds on every line",
       "both.jsonl",
       Repeated(R"({"phone":"1","phone":"2","x":1})"
                "\n",
                10),
       {R"(entry 1, the member "phone" comes twice, the last one kept)",
        R"(entry 1, the member "x" is no field of a list, passed over)",
        R"(entry 2, the member "phone" comes twice, the last one kept)",
        R"(entry 2, the member "x" is no field of a list, passed over)",
        R"(entry 3, the member "phone" comes twice, the last one kept)",
        R"(entry 3, the member "x" is no field of a list, passed over)"},
       {"7 more columns passed over", "7 more members given twice"},
       "members given twice: 10; columns passed over: 10"},
  };
  for (const Case& c : cases) {
    WriteFile(dir_ / c.name, c.text);
    const std::string told = "vorn: " + c.name + ": warning: ";
    std::vector<std::string> expected;
    for (const std::string& line : c.first) expected.push_back(told + line);
    for (const std::string& line : c.counted) expected.push_back(told + line);
    const ProgramRun run = Vorn({"-t", "csv", c.name});
    EXPECT_EQ(run.exit_code, 0) << c.what;
    EXPECT_EQ(LinesOf(run.error), expected) << c.what;
    const ProgramRun check = Vorn({"--check", c.name});
    EXPECT_NE(LinesOf(check.output).at(0).find(c.found), std::string::npos)
        << c.what << ": " << check.output;
  }
  // Each file has its own three.
  WriteFile(dir_ / "a.jsonl", Repeated(R"({"phone":"1","phone":"2"})"
                                       "\n",
                                       5));
  WriteFile(dir_ / "b.jsonl", ReadFile(dir_ / "a.jsonl"));
  const std::vector<std::string> lines = LinesOf(Vorn({"-t", "csv", "a.jsonl", "b.jsonl"}).error);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(
      lines[3],
      R"(vorn: b.jsonl: warning: entry 1, the member "phone" comes twice, the last one kept)");
  EXPECT_EQ(lines[6], "vorn: a.jsonl: warning: 2 more members given twice");
  EXPECT_EQ(lines[7], "vorn: b.jsonl: warning: 2 more members given twice");
}

// A loss the output's format cannot carry may come with every entry, the same each time: it
// is one line a kind and an input, at the end of the job, in the order the inputs came,
// whatever order the entries are written in; a run that fails tells them before its failure.
TEST_F(MessageLines, ALossTheOutputCannotCarryIsOneLineAKindAndAnInput) {
  // z.bbs: 2 entries of NUL filler, five such fields each, and one of its texts alone.
  WriteFile(dir_ / "z.bbs", EntryBytes({.phone = "2", .filler = '\0'}) + EntryBytes({}) +
                                EntryBytes({.phone = "1", .filler = '\0'}));
  WriteFile(dir_ / "a.bbs", EntryBytes({.phone = "3", .phone_length = 12}));
  const std::string z =
      "vorn: z.bbs: warning: 10 fields of 2 entries hold bytes past their text that CSV does not "
      "carry (the first: entry 1, phone); JSON Lines carries every byte";
  const std::string a =
      "vorn: a.bbs: warning: 1 field of 1 entry holds bytes past its text that CSV does not "
      "carry (entry 1, phone); JSON Lines carries every byte";
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"-t", "csv", "z.bbs", "a.bbs"}, 0, {z, a}},
      // Sorted, z.bbs's third entry is written first.
      {{"--sort=phone", "-t", "csv", "z.bbs", "a.bbs"},
       0,
       {"vorn: z.bbs: warning: 10 fields of 2 entries hold bytes past their text that CSV does "
        "not carry (the first: entry 3, phone); JSON Lines carries every byte",
        a}},
      {{"-t", "csv", "z.bbs", "a.bbs", "missing.bbs"},
       53,
       {z, a, "vorn: missing.bbs: File Not Found. (No such file or directory)"}},
      {{"-q", "-t", "csv", "z.bbs", "a.bbs"}, 0, {}},
      {{"--strict", "-t", "csv", "z.bbs", "a.bbs"},
       54,
       {"vorn: z.bbs: Bad File Mode. (entry 1, phone: a length byte or filler that CSV does not "
        "carry (JSON Lines does))"}},
      // What JSON Lines carries is no loss.
      {{"-t", "jsonl", "z.bbs", "a.bbs"}, 0, {}},
      // TSV carries what CSV carries, and says so in its own name.
      {{"-t", "tsv", "z.bbs", "a.bbs"},
       0,
       {"vorn: z.bbs: warning: 10 fields of 2 entries hold bytes past their text that TSV does "
        "not carry (the first: entry 1, phone); JSON Lines carries every byte",
        "vorn: a.bbs: warning: 1 field of 1 entry holds bytes past its text that TSV does not "
        "carry (entry 1, phone); JSON Lines carries every byte"}},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Vorn(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(LinesOf(run.error), c.lines) << ::testing::PrintToString(c.arguments);
  }
}

}  // namespace
}  // namespace vorn::testing
