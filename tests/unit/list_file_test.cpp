/*
 * Checks the fixed-size entries of a list file: how many a length holds, where the fields lie, how
 * entries are read, and how text is stored and measured. Expected bytes come from EntryBytes, so
 * ListRecord's accessors are compared with a buffer they did not build. ReadEntry is given no
 * position, so successive calls on one InputFile move through the file.
 */
#include "listfile/list_file.h"

#include <gtest/gtest.h>

#include "support/entry_bytes.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

using testing::EntryBytes;
using testing::EntryFields;

TEST(EntryCount, CountsWholeEntriesOnly) {
  EXPECT_EQ(EntryCount(0), 0u);
  // One byte short of an entry counts as none; a partial tail is dropped, not rounded up.
  EXPECT_EQ(EntryCount(172), 0u);
  EXPECT_EQ(EntryCount(173), 1u);
  EXPECT_EQ(EntryCount(346), 2u);
  EXPECT_EQ(EntryCount(173 * 3 + 172), 3u);
  // The product, 5,190,000,000, does not fit in 32 bits, hence the ull.
  EXPECT_EQ(EntryCount(173ull * 30'000'000 + 5), 30'000'000u);  // past what 2^24 can count
}

TEST(ListRecord, FindsEveryFieldWhereTheFormatPutsIt) {
  EntryFields fields;
  fields.phone = "1-555-0123";
  fields.system = "Harbor";
  fields.software = "Lantern";
  fields.first_date = -1;
  fields.last_date = 0x01020304;
  fields.added_by = "Someone";
  ListRecord entry;
  const std::string bytes = EntryBytes(fields);
  std::copy(bytes.begin(), bytes.end(), entry.bytes.begin());

  // Characters gives the whole 20-character area with its blanks, while the length byte holds the
  // 10 characters in use.
  EXPECT_EQ(entry.Characters(kPhoneNumber), "1-555-0123          ");
  EXPECT_EQ(entry.LengthByte(kPhoneNumber), 10);
  EXPECT_EQ(entry.Characters(kSystemName).substr(0, 6), "Harbor");
  EXPECT_EQ(entry.Characters(kSoftware), "Lantern ");
  EXPECT_EQ(entry.Stamp(kFirstDateRecorded), -1);  // FF FF FF FF is signed
  EXPECT_EQ(entry.Stamp(kLastDateEdited), 0x01020304);
  EXPECT_EQ(entry.Characters(kAddedBy).substr(0, 7), "Someone");

  // -2 is stored low byte first as FE FF FF FF at offset 132, and the bytes before it must stay as
  // they were.
  entry.SetStamp(kLastDateEdited, -2);
  EXPECT_EQ(bytes.substr(0, 132), std::string(entry.bytes.data(), 132));
  EXPECT_EQ(std::string(entry.bytes.data() + 132, 4), "\xfe\xff\xff\xff");
}

TEST(ReadEntry, FillsTheBufferAndZeroesWhatAShortFileLacks) {
  testing::TempDir dir;
  testing::WriteFile(dir / "list", EntryBytes({}) + "short");
  InputFile list = InputFile::Open((dir / "list").string());
  EXPECT_EQ(EntryCount(list), 1u);
  ListRecord entry;
  // The filler shows up any byte that ReadEntry leaves alone. The second read finds only five
  // bytes, so the rest must become zeros.
  entry.bytes.fill('x');
  ReadEntry(list, entry);
  EXPECT_EQ(std::string(entry.bytes.data(), kEntrySize), EntryBytes({}));
  ReadEntry(list, entry);
  EXPECT_EQ(std::string(entry.bytes.data(), 5), "short");
  EXPECT_EQ(std::string(entry.bytes.data() + 5, kEntrySize - 5), std::string(kEntrySize - 5, '\0'));
}

TEST(StoreText, CutsToTheWidthOrFillsWithBlanks) {
  ListRecord entry;
  entry.bytes.fill('#');
  StoreText(entry, kPhoneNumber, "1234567890123456789012345");
  EXPECT_EQ(entry.Characters(kPhoneNumber), "12345678901234567890");
  StoreText(entry, kMaxModemSpeed, "");
  EXPECT_EQ(entry.Characters(kMaxModemSpeed), "    ");
  // 13 characters and 23 blanks fill the area of 36.
  StoreText(entry, kAddedBy, "VORN v1.10.CW");
  EXPECT_EQ(entry.Characters(kAddedBy), "VORN v1.10.CW" + std::string(23, ' '));
  EXPECT_EQ(entry.bytes[kSystemName.offset], '#');  // nothing spills into the next field
}

TEST(TrimmedLength, CountsUpToTheLastCharacterThatIsNotABlank) {
  struct Case {
    std::string text;
    std::size_t length;
  };
  // Only trailing blanks are left out: leading ones count, and so does a tab, so "abc\t" gives 4.
  const Case cases[] = {
      {"", 0},
      {"    ", 0},
      {"2400", 4},
      {"  abc", 5},
      {"abc\t", 4},
      {"a b  ", 3},
      {"\t", 1},
      {"x", 1},
      {"The Copper Lantern" + std::string(12, ' '), 18},  // a whole area of 30
      {std::string(36, ' '), 0},
      {std::string(20, '9'), 20},
      {"x" + std::string(35, ' '), 1},
      {std::string(17, ' ') + "y" + std::string(12, ' '), 18},
      {std::string(15, ' ') + "z" + std::string(16, ' '), 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimmedLength(c.text), c.length) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace vorn
