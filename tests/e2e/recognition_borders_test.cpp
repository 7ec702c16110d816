// The borders of recognition: inputs close to two formats, or to none, decided alike however
// their bytes come (all at once through a pipe, trickled through one, from a file without an
// extension), and as their extension claims; empty inputs of every format; and what a
// refusal says of an input that is plainly of no format.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

std::string Sample() { return ReadFile(VORN_EXAMPLES_DIR "/sample.bbs"); }

std::string Lines(std::initializer_list<std::string> lines, const char* end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// How an input is given to the program.
enum class Given { kPipe, kTrickle, kNoExtension, kExtension };

class RecognitionBorders : public ::testing::Test {
 protected:
  ProgramRun Vorn(const std::vector<std::string>& arguments,
                  std::optional<std::string> input = std::nullopt) {
    RunOptions options;
    options.separate_error = true;
    options.input = std::move(input);
    options.extra_environment = {"TZ=UTC"};
    return RunVorn(dir_.path(), arguments, options);
  }

  // What --check says of `bytes` given so, its name left out: the format, how it was decided
  // and what was read, or why it was not.
  std::string Verdict(const std::string& bytes, Given given, const std::string& extension) {
    std::vector<std::string> arguments{"--check"};
    std::optional<std::string> input;
    RunOptions options;
    options.separate_error = true;
    options.extra_environment = {"TZ=UTC"};
    switch (given) {
      case Given::kPipe:
        arguments.emplace_back("-");
        options.input = bytes;
        break;
      case Given::kTrickle:
        // Pieces that cross the steps recognition looks at, apart in time, so that each
        // comes by a read of its own.
        arguments.emplace_back("-");
        TricklePieces(bytes);
        options.prefix = {"sh", "-c",
                          R"(for piece in piece.*; do cat "$piece"; sleep 0.05; done | "$0" "$@")"};
        break;
      case Given::kNoExtension:
        WriteFile(dir_ / "NONAME", bytes);
        arguments.emplace_back("NONAME");
        break;
      case Given::kExtension:
        WriteFile(dir_ / ("named" + extension), bytes);
        arguments.emplace_back("named" + extension);
        break;
    }
    const ProgramRun run = RunVorn(dir_.path(), arguments, options);
    EXPECT_EQ(run.error, "");
    return run.output.substr(std::min(run.output.find(": ") + 2, run.output.size()));
  }

  void TricklePieces(const std::string& bytes) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      if (entry.path().filename().string().starts_with("piece.")) {
        std::filesystem::remove(entry.path(), ignored);
      }
    }
    constexpr std::array<std::size_t, 9> kCuts{1, 2, 7, 100, 511, 513, 1100, 2800, 5000};
    std::size_t from = 0;
    int piece = 0;
    for (const std::size_t cut : kCuts) {
      if (cut >= bytes.size()) break;
      char name[16];
      std::snprintf(name, sizeof name, "piece.%02d", piece++);
      WriteFile(dir_ / name, bytes.substr(from, cut - from));
      from = cut;
    }
    char name[16];
    std::snprintf(name, sizeof name, "piece.%02d", piece);
    WriteFile(dir_ / name, bytes.substr(from));
  }

  TempDir dir_;
};

// A CSV header longer than the first sixteen entries' bytes, whose known columns come last.
std::string LateHeaderCsv() {
  std::string header;
  std::string row;
  for (int i = 0; header.size() < 3000; ++i) {
    header += "extra" + std::to_string(i) + ",";
    row += ",";
  }
  return header + "phone,system\r\n" + row + "555-0100,Harbor\r\n";
}

TEST_F(RecognitionBorders, AnInputCloseToTwoFormatsIsDecidedAlikeHoweverItComes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string extension;
    std::string by_content;    // the start of the verdict, from a pipe or a file without one
    std::string by_extension;  // the start of the verdict under the extension
  };
  const std::string no_field_csv =
      "0 entries, then Bad File Mode. (line 1: its header names none of the columns phone, "
      "system, sysop, description, speed, software, first_recorded, last_edited, added_by, "
      "parted by commas, semicolons or tabs)";
  const std::string text_of_no_format =
      "not read, Bad File Mode. (no format vorn reads: it looks like text of no format vorn "
      "reads; -f raw reads it as raw text all the same)\n";
  const Case cases[] = {
      {"a raw entry with an empty phone line",
       Lines({"", "My BBS", "Joe", "A board", "2400", "Wildcat"}), ".txt",
       "raw (by its content), 1 entry, sound\n", "raw (by its extension), 1 entry, sound\n"},
      {"a raw entry whose first line is a column's name",
       Lines({"phone", "My BBS", "Joe", "A board", "2400", "Wildcat"}), ".csv",
       "raw (by its content), 1 entry, sound\n", "csv (by its extension), 5 entries, sound\n"},
      {"a CR LF CSV whose header names no field", Lines({"name,number", "Harbor,555"}), ".csv",
       "csv (by its content), " + no_field_csv, "csv (by its extension), " + no_field_csv},
      {"an LF CSV whose header names no field", Lines({"id;name", "1;Harbor"}, "\n"), ".csv",
       "csv (by its content), " + no_field_csv, "csv (by its extension), " + no_field_csv},
      {"raw text's six lines that are a table",
       Lines({"1,2", "Harbor,BBS", "J,O", "files,doors", "1,2", "a,b"}), ".txt",
       "csv (by its content), " + no_field_csv,
       "not read, Bad File Mode. (not raw text; it looks like CSV, but its first line names none "
       "of the columns phone, system, sysop, description, speed, software, first_recorded, "
       "last_edited, added_by)\n"},
      {"a CSV whose known columns come after the first sixteen entries' bytes", LateHeaderCsv(),
       ".csv", "csv (by its content), 1 entry, columns passed over:",
       "csv (by its extension), 1 entry, columns passed over:"},
      {"raw text whose line is longer than its field",
       Lines({"555-0100", "A system name longer than thirty characters", "Joe", "A board", "2400",
              "Wildcat"}),
       ".txt", text_of_no_format,
       "raw (by its extension), 1 entry, texts cut to fit their fields: 1\n"},
      {"raw text of seven lines", Lines({"555-0100", "Harbor", "Joe", "A", "2400", "W", "555"}),
       ".txt", text_of_no_format,
       "raw (by its extension), 1 entry, then Input past end of file. (entry 2: the text ends "
       "after 1 of its six lines; only CR ends a line)\n"},
      {"raw text with LF line ends, shorter than an entry",
       Lines({"", "My BBS", "Me", "Desc", "2400", "Soft"}, "\n"), ".txt",
       "not read, Bad File Mode. (no format vorn reads: it looks like text of no format vorn "
       "reads)\n",
       "not read, Bad File Mode. (not raw text: none of its first lines ends in CR LF, or it is "
       "not text; it looks like text of no format vorn reads)\n"},
      {"a list cut short inside its first entry", Sample().substr(0, 100), ".bbs",
       "list (by its content), 0 entries, lists with bytes after their last entry: 1\n",
       "list (by its extension), 0 entries, lists with bytes after their last entry: 1\n"},
      {"the old tool's raw text", ReadFile(VORN_EXAMPLES_DIR "/sample.txt"), ".txt",
       "raw (by its content), code page 437 by its content, 30 entries, sound\n",
       "raw (by its extension), code page 437 by its content, 30 entries, sound\n"},
  };
  for (const Case& c : cases) {
    for (const Given given : {Given::kPipe, Given::kTrickle, Given::kNoExtension}) {
      EXPECT_TRUE(Verdict(c.bytes, given, c.extension).starts_with(c.by_content))
          << c.what << ", given " << static_cast<int>(given) << ": "
          << Verdict(c.bytes, given, c.extension);
    }
    EXPECT_TRUE(Verdict(c.bytes, Given::kExtension, c.extension).starts_with(c.by_extension))
        << c.what << ": " << Verdict(c.bytes, Given::kExtension, c.extension);
  }
}

// A conversion decides as --check does: what it writes of a raw entry on standard input is
// the entry, and what it refuses it refuses before writing anything.
TEST_F(RecognitionBorders, AConversionOfABorderCaseWritesWhatItIs) {
  const ProgramRun raw =
      Vorn({"-t", "csv"}, Lines({"", "My BBS", "Joe", "A board", "2400", "Wildcat"}));
  EXPECT_EQ(raw.exit_code, 0) << raw.error;
  EXPECT_TRUE(raw.output.find("\r\n,My BBS,Joe,A board,2400,Wildcat,") != std::string::npos)
      << raw.output;
  const ProgramRun table = Vorn({"-q", "-t", "csv"}, Lines({"name,number", "Harbor,555"}));
  EXPECT_EQ(table.exit_code, 54);
  EXPECT_EQ(table.output, "");
  EXPECT_TRUE(table.error.find("its header names none of the columns") != std::string::npos)
      << table.error;
}

// An input that holds nothing, or a byte order mark alone, holds no entry, whatever its
// format and however that was decided, and is told of.
TEST_F(RecognitionBorders, AnEmptyInputOfEveryFormatHoldsNoEntry) {
  struct Format {
    const char* name;
    const char* extension;
  };
  const Format formats[] = {{"list", ".bbs"}, {"raw", ".txt"},     {"csv", ".csv"},
                            {"tsv", ".tsv"},  {"jsonl", ".jsonl"}, {"jsonl", ".ndjson"},
                            {"json", ".json"}};
  for (const std::string bytes : {"", "\xEF\xBB\xBF"}) {
    // Which of the two it is, said.
    const std::string told = bytes.empty() ? "it is empty: it holds no entry"
                                           : "it holds only a byte order mark: it holds no entry";
    for (const Format& format : formats) {
      const std::string named = std::string("empty") + format.extension;
      WriteFile(dir_ / named, bytes);
      WriteFile(dir_ / "EMPTY", bytes);
      struct Run {
        std::string how;
        std::vector<std::string> arguments;
        std::optional<std::string> input;
        std::string name;  // in the warning
      };
      const Run runs[] = {
          {"by its name", {"-t", "jsonl", named}, std::nullopt, named},
          {"by its content", {"-t", "jsonl", "EMPTY"}, std::nullopt, "EMPTY"},
          {"by its content on standard input", {"-t", "jsonl", "-"}, bytes, "standard input"},
          {"by -f", {"-f", format.name, "-t", "jsonl", "EMPTY"}, std::nullopt, "EMPTY"},
          {"by -f on standard input", {"-f", format.name, "-t", "jsonl"}, bytes, "standard input"},
      };
      for (const Run& run : runs) {
        const ProgramRun done = Vorn(run.arguments, run.input);
        const std::string what = format.extension + (", " + run.how) +
                                 (bytes.empty() ? ", empty" : ", a byte order mark alone");
        EXPECT_EQ(done.exit_code, 0) << what << ": " << done.error;
        EXPECT_EQ(done.output, "") << what;
        EXPECT_EQ(done.error, "vorn: " + run.name + ": warning: " + told + "\n") << what;
      }
      std::string verdict = named;
      verdict.append(": ").append(format.name).append(" (by its extension), 0 entries, ");
      verdict.append("empty inputs: 1\n  ").append(told).append("\n");
      EXPECT_EQ(Vorn({"--check", named}).output, verdict);
    }
  }
  // An empty input of no name is a list: what is written of it by default is the report.
  EXPECT_EQ(Vorn({"--check", "-"}, "\xEF\xBB\xBF").output,
            "standard input: list (by its content), 0 entries, empty inputs: 1\n  it holds only "
            "a byte order mark: it holds no entry\n");
}

// A refusal says what the input is: UTF-16 named so with the iconv that makes UTF-8 of it,
// bytes called bytes, and the -f list that takes a list apart offered only where a damaged
// list may be meant.
TEST_F(RecognitionBorders, ARefusalSaysWhatTheInputIs) {
  const auto utf16 = [](const std::string& text, bool big_endian) {
    std::string bytes;
    for (const char c : text) {
      bytes += big_endian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    }
    return bytes;
  };
  const std::string csv = "phone,system\r\n555-0100,Harbor\r\n";
  std::mt19937 random(1996);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string high(600, '\0');
  for (char& c : high) c = static_cast<char>(0x80 | random());
  const std::string not_a_list =
      "not a list: none of its first entries is one a list holds (a length byte past its area, "
      "or zero bytes only), or it is shorter than an entry; it looks like ";
  struct Case {
    const char* what;
    std::string name;  // "-": standard input
    std::string bytes;
    std::string said;  // what is said after "Bad File Mode. ("
  };
  const Case cases[] = {
      {"UTF-16 with its byte order mark", "list.csv", "\xFF\xFE" + utf16(csv, false),
       "not CSV: its first line names none of the columns; it looks like UTF-16 text, which "
       "vorn reads once it is UTF-8: iconv -f UTF-16 -t UTF-8)"},
      {"UTF-16 little-endian without a mark", "-", utf16(csv, false),
       "no format vorn reads: it looks like UTF-16 text (little-endian, without a byte order "
       "mark), which vorn reads once it is UTF-8: iconv -f UTF-16LE -t UTF-8)"},
      {"UTF-16 big-endian without a mark named as a list", "list.bbs", utf16(csv, true),
       not_a_list +
           "UTF-16 text (big-endian, without a byte order mark), which vorn reads once it is "
           "UTF-8: iconv -f UTF-16BE -t UTF-8)"},
      {"an erased disk's bytes", "-", std::string(2048, '\xFF'),
       "no format vorn reads: it looks like bytes of FFh only)"},
      {"an erased disk's bytes named as a list", "erased.bbs", std::string(2048, '\xFF'),
       not_a_list + "bytes of FFh only)"},
      {"bytes from 80h on", "-", high,
       "no format vorn reads: it looks like bytes of no format "
       "vorn reads)"},
      {"random bytes named as a list", "noise.bbs", noise,
       not_a_list + "bytes of no format vorn reads; -f list reads it as a list all the same)"},
      {"a ZIP archive named as a list", "dump.bbs", "PK\x03\x04" + noise.substr(0, 600),
       not_a_list + "a ZIP archive)"},
      {"gzip data named as a list", "dump.bbs", "\x1F\x8B\x08" + noise.substr(0, 600),
       not_a_list + "gzip data)"},
      {"a letter named as a list", "letter.bbs", "Dear sysop, caf\xE9 au lait.\n",
       not_a_list + "text of no format vorn reads)"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> input;
    if (c.name == "-") {
      input = c.bytes;
    } else {
      WriteFile(dir_ / c.name, c.bytes);
    }
    const ProgramRun run = Vorn({"-t", "jsonl", c.name}, input);
    EXPECT_EQ(run.exit_code, 54) << c.what;
    EXPECT_EQ(run.error, "vorn: " + (c.name == "-" ? std::string("standard input") : c.name) +
                             ": Bad File Mode. (" + c.said + "\n")
        << c.what;
  }
  // The report named as a list: it is plainly the report, no damaged list.
  WriteFile(dir_ / "sample.bbs", Sample());
  WriteFile(dir_ / "report.bbs", Vorn({"-t", "report", "sample.bbs"}).output);
  const ProgramRun report = Vorn({"-t", "jsonl", "report.bbs"});
  EXPECT_EQ(report.exit_code, 54);
  EXPECT_TRUE(
      report.error.ends_with("; it looks like the labelled report, which is not read "
                             "back: read the list it was made from, or its raw text or "
                             "JSON Lines)\n"))
      << report.error;
  // The iconv a refusal names makes UTF-8 of the text, which is then read.
  WriteFile(dir_ / "list.csv", "\xFF\xFE" + utf16(csv, false));
  RunOptions options;
  options.separate_error = true;
  options.prefix = {"sh", "-c", R"(iconv -f UTF-16 -t UTF-8 list.csv | "$0" "$@")"};
  const ProgramRun converted = RunVorn(dir_.path(), {"-q", "-t", "csv", "-"}, options);
  EXPECT_EQ(converted.exit_code, 0) << converted.error;
  EXPECT_TRUE(converted.output.find("\r\n555-0100,Harbor,") != std::string::npos)
      << converted.output;
}

}  // namespace
}  // namespace vorn::testing
