// What raw text of the new command line leaves out of a list, told: the fields whose length
// byte it cannot carry once a file, the dates and "added by" once a job, each an error with
// --strict; the
// old command line's /RT: still says nothing of them, byte for byte as it always did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/entry_bytes.h"
#include "support/expected_screens.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

const std::string kNoDates =
    "vorn: LIST.BBS: warning: the dates and \"added by\" of its entries, which raw text does "
    "not carry, left out\n";

// The line that tells of `fields` fields of `entries` entries, the first of them entry `entry`'s
// `field`, whose length byte raw text does not carry.
std::string LengthBytes(int fields, int entries, int entry, const std::string& field) {
  return "vorn: LIST.BBS: warning: " + std::to_string(fields) +
         (fields == 1 ? " field" : " fields") + " of " + std::to_string(entries) +
         (entries == 1 ? " entry" : " entries") + (fields == 1 ? " has" : " have") +
         " a length byte that raw text does not carry (" + (fields == 1 ? "" : "the first: ") +
         "entry " + std::to_string(entry) + ", " + field + "); JSON Lines carries every byte\n";
}

// The same for fields of bytes that raw text in code page 437 does not give back.
std::string NotGivenBack(int fields, int entries, int entry, const std::string& field) {
  return "vorn: LIST.BBS: warning: " + std::to_string(fields) +
         (fields == 1 ? " field" : " fields") + " of " + std::to_string(entries) +
         (entries == 1 ? " entry" : " entries") + (fields == 1 ? " holds" : " hold") +
         " a carriage return, NUL, Ctrl-Z or final line feed, which raw text in code page 437 "
         "does not give back (" +
         (fields == 1 ? "" : "the first: ") + "entry " + std::to_string(entry) + ", " + field +
         "); JSON Lines carries every byte\n";
}

class RawTextLosses : public ::testing::Test {
 protected:
  ProgramRun Vorn(const std::vector<std::string>& arguments) {
    RunOptions options;
    options.separate_error = true;
    return RunVorn(dir_.path(), arguments, options);
  }

  TempDir dir_;
};

TEST_F(RawTextLosses, TellsOfWhatItLeavesOutAndRefusesItWhenStrict) {
  struct Case {
    const char* what;
    std::string list;
    std::string in_utf8;   // what -t raw tells
    std::string in_cp437;  // what -t raw -e cp437 tells
  };
  const std::string sample = ReadFile(VORN_EXAMPLES_DIR "/sample.bbs");
  const Case cases[] = {
      {"an entry of its texts alone", EntryBytes({}), kNoDates, kNoDates},
      // Four areas are wider than their texts. Read back from UTF-8 their NULs are text; in
      // code page 437 they are dropped, which is told of whole.
      {"NUL filler", EntryBytes({.filler = '\0'}), kNoDates + LengthBytes(4, 1, 1, "phone"),
       kNoDates + NotGivenBack(4, 1, 1, "phone")},
      // "555-0100" and four of its blanks: read back, the length byte leaves the blanks out.
      {"a length byte past its text", EntryBytes({}) + EntryBytes({.phone_length = 12}),
       kNoDates + LengthBytes(1, 1, 2, "phone"), kNoDates + LengthBytes(1, 1, 2, "phone")},
      // Its fourth entry has NUL filler, its sixth old text after a short one: told once each
      // kind, however many fields of however many entries.
      {"the sample", sample, kNoDates + LengthBytes(20, 5, 4, "phone"),
       kNoDates + NotGivenBack(19, 4, 4, "phone") + LengthBytes(1, 1, 6, "system")},
  };
  for (const Case& c : cases) {
    WriteFile(dir_ / "LIST.BBS", c.list);
    // The old switch writes the same raw text, and says nothing but that it did.
    const ProgramRun old = RunVorn(dir_.path(), {"/RT:LIST.BBS"});
    EXPECT_EQ(old.exit_code, 0) << c.what;
    EXPECT_EQ(old.output, AsPlainOutput({"", kBannerText, "", "Working.", "LIST.TXT created..."}))
        << c.what;
    const std::string old_text = ReadFile(dir_ / "LIST.TXT");
    for (const bool cp437 : {false, true}) {
      std::vector<std::string> arguments = {"-t", "raw", "LIST.BBS"};
      if (cp437) arguments.insert(arguments.end(), {"-e", "cp437"});
      const ProgramRun run = Vorn(arguments);
      EXPECT_EQ(run.exit_code, 0) << c.what;
      EXPECT_EQ(run.error, cp437 ? c.in_cp437 : c.in_utf8) << c.what << ", cp437 " << cp437;
      if (cp437) {
        EXPECT_EQ(run.output, old_text) << c.what;
      }
      arguments.emplace_back("-q");
      EXPECT_EQ(Vorn(arguments).error, "") << c.what;
      arguments.back() = "--strict";
      const ProgramRun strict = Vorn(arguments);
      EXPECT_EQ(strict.exit_code, 54) << c.what;
      EXPECT_EQ(strict.output, "") << c.what;
      EXPECT_EQ(strict.error,
                "vorn: LIST.BBS: Bad File Mode. (the dates and \"added by\" of its entries, which "
                "raw text does not carry)\n")
          << c.what;
    }
  }
}

TEST_F(RawTextLosses, TheDatesAreToldOnceAJobAndNotOfRawText) {
  WriteFile(dir_ / "LIST.BBS", EntryBytes({}) + EntryBytes({}));
  WriteFile(dir_ / "MORE.BBS", EntryBytes({}));
  ASSERT_EQ(RunVorn(dir_.path(), {"/RT:LIST.BBS"}).exit_code, 0);
  // Raw text read holds no dates: raw text written from it loses nothing.
  for (const char* encoding : {"utf-8", "cp437"}) {
    const ProgramRun again = Vorn({"--strict", "-e", encoding, "-t", "raw", "LIST.TXT"});
    EXPECT_EQ(again.exit_code, 0) << encoding << again.error;
    EXPECT_EQ(again.error, "") << encoding;
    EXPECT_EQ(again.output, ReadFile(dir_ / "LIST.TXT")) << encoding;
  }
  // Told of the first input that has dates, and of no other.
  const ProgramRun mixed = Vorn({"-e", "cp437", "-t", "raw", "LIST.TXT", "MORE.BBS", "LIST.BBS"});
  EXPECT_EQ(mixed.exit_code, 0);
  EXPECT_EQ(mixed.error,
            "vorn: MORE.BBS: warning: the dates and \"added by\" of its entries, which raw text "
            "does not carry, left out\n");
  // A list of no entries loses nothing.
  WriteFile(dir_ / "EMPTY.BBS", "");
  const ProgramRun empty = Vorn({"-t", "raw", "EMPTY.BBS"});
  EXPECT_EQ(empty.error, "vorn: EMPTY.BBS: warning: it is empty: it holds no entry\n");
}

}  // namespace
}  // namespace vorn::testing
