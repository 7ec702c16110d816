// Raw text read without -e: UTF-8 where it is UTF-8 and code page 437 where it is not, as
// its first line beyond ASCII shows, wherever that line comes; -e an order.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

// A raw entry whose system is `system` (bytes as they stand).
std::string Group(const std::string& phone, const std::string& system) {
  return phone + "\r\n" + system + "\r\nJoe\r\nA board\r\n2400\r\nWildcat\r\n";
}

class RawEncoding : public ::testing::Test {
 protected:
  ProgramRun Vorn(const std::vector<std::string>& arguments,
                  std::optional<std::string> input = std::nullopt) {
    RunOptions options;
    options.separate_error = true;
    options.input = std::move(input);
    options.extra_environment = {"TZ=UTC"};
    return RunVorn(dir_.path(), arguments, options);
  }
  // The systems of the entries of the JSON Lines written, one a line.
  static std::string Systems(const std::string& jsonl) {
    std::string systems;
    for (std::size_t at = jsonl.find(R"("system":")"); at != std::string::npos;
         at = jsonl.find(R"("system":")", at + 1)) {
      const std::size_t start = at + 10;
      systems += jsonl.substr(start, jsonl.find('"', start) - start) + "\n";
    }
    return systems;
  }

  TempDir dir_;
};

TEST_F(RawEncoding, TheOldToolsRawTextReadsAsCodePage437WithoutBeingTold) {
  const std::string old_text = ReadFile(VORN_EXAMPLES_DIR "/sample.txt");
  WriteFile(dir_ / "SAMPLE.TXT", old_text);
  const std::vector<std::string> to_list{"--stamp=@0", "-t", "list", "SAMPLE.TXT"};
  std::vector<std::string> told = to_list;
  told.insert(told.begin(), {"-e", "cp437"});
  const ProgramRun ordered = Vorn(told);
  ASSERT_EQ(ordered.exit_code, 0) << ordered.error;
  for (const bool piped : {false, true}) {
    std::vector<std::string> arguments = to_list;
    std::optional<std::string> input;
    if (piped) {
      arguments.back() = "-";
      input = old_text;
    }
    const ProgramRun read = Vorn(arguments, input);
    EXPECT_EQ(read.exit_code, 0) << piped;
    EXPECT_EQ(read.error, "") << piped;
    EXPECT_EQ(read.output, ordered.output) << piped;
  }
  // vorn's own raw text, UTF-8, reads back as UTF-8 without being told.
  WriteFile(dir_ / "sample.bbs", ReadFile(VORN_EXAMPLES_DIR "/sample.bbs"));
  ASSERT_EQ(Vorn({"-q", "-t", "raw", "-o", "utf8.txt", "sample.bbs"}).exit_code, 0);
  EXPECT_EQ(Vorn({"--stamp=@0", "-t", "list", "utf8.txt"}).output,
            Vorn({"--stamp=@0", "-e", "utf-8", "-t", "list", "utf8.txt"}).output);
  EXPECT_EQ(Vorn({"--check", "SAMPLE.TXT", "utf8.txt"}).output,
            "SAMPLE.TXT: raw (by its extension), code page 437 by its content, 30 entries, sound\n"
            "utf8.txt: raw (by its extension), UTF-8 by its content, 30 entries, sound\n");
  EXPECT_EQ(Vorn({"--check", "-t", "jsonl", "-e", "cp437", "SAMPLE.TXT"}).output,
            "{\"input\":\"SAMPLE.TXT\",\"format\":\"raw\",\"decided_by\":\"extension\","
            "\"looks_like\":null,\"encoding\":\"cp437\",\"encoding_decided_by\":\"option\","
            "\"entries\":30,\"sound\":true,\"status\":0,\"findings\":[],\"failure\":null,"
            "\"output\":false,\"same_as\":null,\"link_to\":null}\n");
}

TEST_F(RawEncoding, TheFirstLineBeyondAsciiDecidesForItAndEveryLineAfterIt) {
  const std::string ascii = Group("1", "Harbor");
  const std::string utf8 = "Caf\xC3\xA9";  // Café in UTF-8
  const std::string cp437 = "Caf\x82";     // Café in code page 437
  // Far past the first bytes recognition reads, and through a pipe.
  std::string long_ascii;
  while (long_ascii.size() < std::size_t{100} * 1024) long_ascii += ascii;
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string text;
    std::string systems;  // the last two entries'
    std::string error;
    std::string check;  // what --check says after the input's name
  };
  const Case cases[] = {
      {"ASCII, then code page 437",
       {},
       ascii + Group("2", cp437) + Group("3", utf8),
       "Café\nCaf├⌐\n",
       "",
       "raw (by its content), code page 437 by its content, 3 entries, sound\n"},
      {"ASCII, then UTF-8",
       {},
       ascii + Group("2", utf8) + Group("3", "Harbor"),
       "Café\nHarbor\n",
       "",
       "raw (by its content), UTF-8 by its content, 3 entries, sound\n"},
      {"code page 437 after 100 KiB of ASCII",
       {},
       long_ascii + Group("2", cp437) + ascii,
       "Café\nHarbor\n",
       "",
       "raw (by its content), code page 437 by its content, 2562 entries, sound\n"},
      {"UTF-8, then bytes that are not UTF-8",
       {},
       ascii + Group("2", utf8) + Group("3", cp437),
       "Café\nCaf?\n",
       "vorn: standard input: warning: entry 3, system: bytes that are not UTF-8, in a text that "
       "entry 2 showed to be UTF-8 (-e cp437 reads it as code page 437), stored as ?\n",
       "raw (by its content), UTF-8 by its content, 3 entries, texts with bytes that are not "
       "UTF-8: 1\n  entry 3, system: bytes that are not UTF-8, in a text that entry 2 showed to "
       "be UTF-8 (-e cp437 reads it as code page 437)\n"},
      {"a byte order mark, then code page 437",
       {},
       "\xEF\xBB\xBF" + ascii + Group("2", cp437),
       "Harbor\nCaf?\n",
       "vorn: standard input: warning: entry 2, system: bytes that are not UTF-8, in a text "
       "marked as UTF-8 (-e cp437 reads it as code page 437), stored as ?\n",
       "raw (by its content), UTF-8 by its content, 2 entries, texts with bytes that are not "
       "UTF-8: 1\n  entry 2, system: bytes that are not UTF-8, in a text marked as UTF-8 (-e "
       "cp437 reads it as code page 437)\n"},
      {"ASCII alone",
       {},
       ascii + Group("2", "Mill"),
       "Harbor\nMill\n",
       "",
       "raw (by its content), 2 entries, sound\n"},
      {"code page 437 read as ordered UTF-8",
       {"-e", "utf-8"},
       ascii + Group("2", cp437),
       "Harbor\nCaf?\n",
       "vorn: standard input: warning: entry 2, system: bytes that are not UTF-8, stored as ?\n",
       "raw (by its content), 2 entries, texts with bytes that are not UTF-8: 1\n  entry 2, "
       "system: bytes that are not UTF-8\n"},
      {"UTF-8 read as ordered code page 437",
       {"-e", "cp437"},
       ascii + Group("2", utf8),
       "Harbor\nCaf├⌐\n",
       "",
       "raw (by its content), 2 entries, sound\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-t", "jsonl", "-"});
    const ProgramRun run = Vorn(arguments, c.text);
    EXPECT_EQ(run.exit_code, 0) << c.what << ": " << run.error;
    const std::string systems = Systems(run.output);
    const std::size_t last_two = systems.rfind('\n', systems.rfind('\n', systems.size() - 2) - 1);
    EXPECT_EQ(systems.substr(last_two + 1), c.systems) << c.what;
    EXPECT_EQ(run.error, c.error) << c.what;
    std::vector<std::string> check = c.options;
    check.insert(check.end(), {"--check", "-"});
    EXPECT_EQ(Vorn(check, c.text).output, "standard input: " + c.check) << c.what;
    // What is not UTF-8 in a text taken for UTF-8 is refused when strict.
    check.insert(check.begin(), "--strict");
    EXPECT_EQ(Vorn(check, c.text).exit_code, c.error.empty() ? 0 : 54) << c.what;
  }
}

}  // namespace
}  // namespace vorn::testing
