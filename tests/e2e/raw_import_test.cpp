/*
 * Runs the program with /B: on raw text and takes the resulting list apart byte by byte. Six lines
 * of text become one entry of 173 bytes, with length bytes, two time stamps and an "added by" area
 * filled in by the program. The helpers at the top cut fields out of an entry by fixed offsets,
 * and the fixture writes the text, runs the import and reads the list back. Clock tests run under
 * faketime; the others cover line ends, short input, importing a file onto itself and failing
 * writes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

// Offsets of the format, read back independently of the program's own layout code.
struct Field {
  // The offset is that of the length byte; the text starts one byte later and the width leaves the
  // length byte out. So {0, 20} covers bytes 0 to 20, and the next field starts at 21.
  std::size_t offset, width;
};
constexpr Field kTextFields[] = {{0, 20}, {21, 30}, {52, 30}, {83, 30}, {114, 4}, {119, 8}};
constexpr Field kAddedBy{136, 36};

std::string Area(const std::string& entry, Field field) {
  return entry.substr(field.offset + 1, field.width);
}
// Without the cast, a length byte above 127 would come out negative where char is signed.
int LengthByte(const std::string& entry, Field field) {
  return static_cast<unsigned char>(entry[field.offset]);
}
// The lowest byte comes first: 00 01 00 00 reads as 256. The value is put together unsigned, so
// that the top byte is not shifted into a sign bit.
std::int32_t StampAt(const std::string& entry, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= std::uint32_t{static_cast<unsigned char>(entry[offset + i])} << (8 * i);
  return static_cast<std::int32_t>(value);
}

std::string Lines(std::initializer_list<const char*> lines, const char* end = "\r\n") {
  std::string text;
  for (const char* line : lines) text += std::string(line) + end;
  return text;
}

class RawImport : public ::testing::Test {
 protected:
  // LIST.TXT is the input, so the list appears as LIST.BBS. UTC makes the clock text given to
  // faketime agree with the stamps expected, whatever the zone of the machine; an empty clock text
  // leaves the real clock in place.
  ProgramRun Import(const std::string& text, const std::string& faketime = "") {
    WriteFile(dir_ / "LIST.TXT", text);
    RunOptions options;
    options.extra_environment = {"TZ=UTC"};
    if (!faketime.empty()) options.prefix = {"faketime", "-f", faketime};
    return RunVorn(dir_.path(), {"/B:LIST.TXT"}, options);
  }
  std::string List() { return ReadFile(dir_ / "LIST.BBS"); }
  // Reads the file anew on every call. A start past the end makes substr throw, so tests check the
  // exit code or the list size first.
  std::string Entry(int k) { return List().substr(173 * static_cast<std::size_t>(k), 173); }

  TempDir dir_;
};

TEST_F(RawImport, GivesBackTheTextFieldsOfARawExport) {
  EntryFields first;
  first.phone = "  1-555-0100";
  first.system = "Tab\tinside\t";
  first.sysop = "Dot \xfa Dot";
  first.description = std::string(30, 'D');
  first.speed = "";
  first.software = "Lantern";
  EntryFields second;
  second.system = "      ";
  WriteFile(dir_ / "ORIG.BBS", EntryBytes(first) + EntryBytes(second));
  ASSERT_EQ(RunVorn(dir_.path(), {"/RT:ORIG.BBS"}).exit_code, 0);
  // The import then writes LIST.BBS and leaves ORIG.BBS as it was, to be compared with.
  fs::rename(dir_ / "ORIG.TXT", dir_ / "LIST.TXT");

  const ProgramRun run = RunVorn(dir_.path(), {"/B:LIST.TXT"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("Working.\nLIST.BBS created...\n"), std::string::npos);
  const std::string original = ReadFile(dir_ / "ORIG.BBS");
  ASSERT_EQ(List().size(), 2u * 173);
  for (int k = 0; k < 2; ++k) {
    const std::string before = original.substr(std::size_t{173} * k, 173), after = Entry(k);
    for (const Field field : kTextFields) {
      EXPECT_EQ(Area(after, field), Area(before, field))
          << "entry " << k << " offset " << field.offset;
      const std::string area = Area(after, field);
      // The length is expected to run to the last character that is not a blank: leading blanks
      // count, trailing ones do not, and an area of blanks gives 0.
      const std::size_t last = area.find_last_not_of(' ');
      EXPECT_EQ(LengthByte(after, field),
                last == std::string::npos ? 0 : static_cast<int>(last + 1));
    }
  }
  EXPECT_EQ(LengthByte(Entry(0), {0, 20}), 12);
  EXPECT_EQ(LengthByte(Entry(0), {21, 30}), 11);  // a tab counts as text
  EXPECT_EQ(LengthByte(Entry(0), {114, 4}), 0);
  EXPECT_EQ(LengthByte(Entry(1), {21, 30}), 0);
}

// The @ lets the clock run on from the given time, hence the range of two seconds. Both stamps of
// both entries must still be equal, which separate readings could break.
TEST_F(RawImport, StampsEveryEntryWithOneReadingOfTheClockAndItsOwnName) {
  VORN_SKIP_WITHOUT_PRELOAD();  // faketime
  const ProgramRun run = Import(Lines({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}),
                                "@2026-06-15 12:34:56");
  ASSERT_EQ(run.exit_code, 0);
  const std::int32_t stamp = StampAt(Entry(0), 128);
  EXPECT_GE(stamp, 1781526896);  // 2026-06-15 12:34:56 UTC
  EXPECT_LE(stamp, 1781526898);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(StampAt(Entry(k), 128), stamp);
    EXPECT_EQ(StampAt(Entry(k), 132), stamp);
    EXPECT_EQ(Area(Entry(k), kAddedBy), "VORN v1.10.CW" + std::string(23, ' '));
    EXPECT_EQ(LengthByte(Entry(k), kAddedBy), 13);
  }
}

// Fractions round up across midnight: 23:59:59.7 on 1 March gives 1772409600, which is 14 hours
// after the 10:00 case. The last case is the largest value a signed 32-bit stamp holds.
TEST_F(RawImport, RoundsTheClockToTheNearestSecondInto2038) {
  VORN_SKIP_WITHOUT_PRELOAD();  // faketime
  struct Case {
    const char* clock;
    std::int64_t stamp;
  };
  const Case cases[] = {
      {"2026-03-01 10:00:00", 1772359200},
      {"2026-03-01 23:59:59.7", 1772409600},  // hour 24 of 1 March is 0:00 on 2 March
      {"1999-12-31 23:59:59.6", 946684800},
      {"2038-01-19 03:14:07", 2147483647},
  };
  for (const Case& c : cases) {
    // A frozen clock, so that the reading is exactly the one given.
    const ProgramRun run = Import(Lines({"1", "2", "3", "4", "5", "6"}), c.clock);
    ASSERT_EQ(run.exit_code, 0) << c.clock << run.output;
    EXPECT_EQ(StampAt(Entry(0), 128), c.stamp) << c.clock;
  }
}

TEST_F(RawImport, AClockPastWhatAStampHoldsStopsBeforeAnythingIsOpened) {
  VORN_SKIP_WITHOUT_PRELOAD();  // faketime
  const ProgramRun run = Import(Lines({"1", "2", "3", "4", "5", "6"}), "2038-01-19 03:14:08");
  EXPECT_EQ(run.exit_code, 6);
  EXPECT_NE(run.output.find("\nMath Overflow.\n\n"), std::string::npos);
  EXPECT_EQ(run.output.find("Working."), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "LIST.BBS"));
  // The stamp comes before the existence test.
  RunOptions options;
  // No TZ is set here, as 2040 is past the limit in every time zone. Code 6 for a missing file
  // shows that the clock is looked at first.
  options.prefix = {"faketime", "-f", "2040-01-01 00:00:00"};
  EXPECT_EQ(RunVorn(dir_.path(), {"/B:NO-SUCH.TXT"}, options).exit_code, 6);
}

// Entries completed before the text runs out stay in the list although the run ends with 62: 14
// lines leave two entries, 346 bytes. An empty line after a group already starts the next one. A
// line feed alone ends no line, so that text is a single line and gives no entry.
TEST_F(RawImport, WritesWholeGroupsAndEndsPastTheEndOfAShortInput) {
  struct Case {
    const char* name;
    std::string text;
    int exit_code;
    std::size_t entries;
  };
  const std::string group = Lines({"p", "s", "o", "d", "m", "w"});
  const Case cases[] = {
      {"two groups", group + group, 0, 2},
      {"no final line end", group + group.substr(0, group.size() - 2), 0, 2},
      {"CR alone", Lines({"p", "s", "o", "d", "m", "w"}, "\r"), 0, 1},
      {"Ctrl-Z after the last line", group + "\x1a", 0, 1},
      {"Ctrl-Z inside the input", group + "\x1a" + group, 0, 1},
      {"14 lines", group + group + Lines({"x", "y"}), 62, 2},
      {"trailing empty line", group + "\r\n", 62, 1},
      {"empty input", "", 62, 0},
      {"LF alone", Lines({"p", "s", "o", "d", "m", "w"}, "\n"), 62, 0},
  };
  for (const Case& c : cases) {
    WriteFile(dir_ / "LIST.BBS", std::string(1000, 'o'));  // an older, longer list
    const ProgramRun run = Import(c.text);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(List().size(), 173 * c.entries) << c.name;
    if (c.exit_code == 62) {
      EXPECT_NE(run.output.find("Working.\nInput past end of file.\n\n"), std::string::npos)
          << c.name;
      EXPECT_EQ(run.output.find("created"), std::string::npos) << c.name;
    }
  }
  Import(Lines({"p", "s", "o", "d", "m", "w"}, "\n"));
  EXPECT_EQ(List(), "");
}

// The five digits past the phone's 20 characters are dropped and do not spill into the next field.
// Leading blanks count, so "  abc" has length 5, while the line of four blanks has length 0.
TEST_F(RawImport, CutsLongLinesToTheirFieldAndDropsNul) {
  const std::string text = "1234567890123456789012345\r\n" + std::string("N\0U\0L", 5) +
                           "\r\n  abc\r\n\r\n2400\r\n    \r\n";
  ASSERT_EQ(Import(text).exit_code, 0);
  const std::string entry = Entry(0);
  EXPECT_EQ(Area(entry, {0, 20}), "12345678901234567890");
  EXPECT_EQ(LengthByte(entry, {0, 20}), 20);
  EXPECT_EQ(Area(entry, {21, 30}), "NUL" + std::string(27, ' '));
  EXPECT_EQ(LengthByte(entry, {52, 30}), 5);
  EXPECT_EQ(LengthByte(entry, {83, 30}), 0);
  EXPECT_EQ(LengthByte(entry, {114, 4}), 4);
  EXPECT_EQ(LengthByte(entry, {119, 8}), 0);
}

// Here the text is also the output, so a failed import must leave it whole, unlike one into
// another file, which keeps the entries written so far. The seventh line of the bad text starts a
// group that is never completed.
TEST_F(RawImport, ImportingOntoItsOwnNameReplacesTheInputOnlyWhenDone) {
  const std::string good = Lines({"p", "s", "o", "d", "m", "w"});
  WriteFile(dir_ / "list.bbs", good);
  ::chmod((dir_ / "list.bbs").c_str(), 0664);  // group write, which the umask would take away
  const ProgramRun run = RunVorn(dir_.path(), {"/B:LIST.BBS"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("LIST.BBS created..."), std::string::npos);
  const std::string list = ReadFile(dir_ / "list.bbs");
  ASSERT_EQ(list.size(), 173u);
  EXPECT_EQ(Area(list, {0, 20}), "p" + std::string(19, ' '));
  EXPECT_EQ(fs::status(dir_ / "list.bbs").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::group_write | fs::perms::others_read);

  const std::string bad = good + "x\r\n";
  WriteFile(dir_ / "list.bbs", bad);
  const ProgramRun failed = RunVorn(dir_.path(), {"/B:LIST.BBS"});
  EXPECT_EQ(failed.exit_code, 62);
  EXPECT_EQ(ReadFile(dir_ / "list.bbs"), bad);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1)
      << "a temporary file was left behind";
}

// Renaming a new file over an old one needs write permission on the directory, not on the file, so
// mode 0444 would not by itself prevent a replacement.
TEST_F(RawImport, AReadOnlyInputIsNotReplaced) {
  const std::string text = Lines({"p", "s", "o", "d", "m", "w"});
  WriteFile(dir_ / "LIST.BBS", text);
  ::chmod((dir_ / "LIST.BBS").c_str(), 0444);
  RunOptions options;
  RunAsOrdinaryUser(options, dir_.path());
  const ProgramRun run = RunVorn(dir_.path(), {"/B:LIST.BBS"}, options);
  EXPECT_EQ(run.exit_code, 75);
  EXPECT_EQ(ReadFile(dir_ / "LIST.BBS"), text);
}

TEST_F(RawImport, AFullDiskIsReported) {
  fs::create_symlink("/dev/full", dir_ / "LIST.BBS");
  const ProgramRun run = Import(Lines({"p", "s", "o", "d", "m", "w"}));
  EXPECT_EQ(run.exit_code, 61);
  EXPECT_NE(run.output.find("Working.\nDisk Full.\n\n"), std::string::npos);
  EXPECT_EQ(run.output.find("created"), std::string::npos);
}

TEST_F(RawImport, AListsOwnRawTextComesBack) {
  // A system name that ends in a line feed, its area padded with zero bytes: its raw text
  // holds LF, NUL ... NUL, CR LF, and the CR still ends the line.
  EntryFields fields;
  fields.system = "Harbor\n";
  fields.filler = '\0';
  WriteFile(dir_ / "HARBOR.BBS", EntryBytes(fields) + EntryBytes({}));
  ASSERT_EQ(RunVorn(dir_.path(), {"/RT:HARBOR.BBS"}).exit_code, 0);
  ASSERT_EQ(RunVorn(dir_.path(), {"/B:HARBOR.TXT"}).exit_code, 0);
  const std::string list = ReadFile(dir_ / "HARBOR.BBS");
  ASSERT_EQ(list.size(), 2u * 173);
  EXPECT_EQ(Area(list, kTextFields[1]), "Harbor\n" + std::string(23, ' '));
  // Had the line feed inside the system name ended its line, the rest would have moved into this
  // field and shifted those after it.
  EXPECT_EQ(Area(list, kTextFields[2]), "Test Sysop" + std::string(20, ' '));
  EXPECT_EQ(Area(list.substr(173), kTextFields[0]), "555-0100" + std::string(12, ' '));
}

TEST_F(RawImport, EntriesPendingWhenTheTextEndsTooEarlyAreWrittenFirst) {
  // Whole groups, then half of one, for an output that cannot take them: the full disk
  // is what the user must hear of, not the short input.
  fs::create_symlink("/dev/full", dir_ / "LIST.BBS");
  // Nine lines are one whole entry and three lines over, which on a writable output would end with
  // 62.
  const ProgramRun run = Import(Lines({"p", "s", "o", "d", "m", "w", "p", "s", "o"}));
  EXPECT_EQ(run.exit_code, 61) << run.output;
  EXPECT_NE(run.output.find("Disk Full."), std::string::npos);
  EXPECT_EQ(run.output.find("Input past end of file."), std::string::npos);
}

}  // namespace
}  // namespace vorn::testing
