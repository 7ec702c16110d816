// Any 173 bytes as an entry, written as raw text and as a labelled block: every line has
// its length, every field's bytes pass through unchanged, and both dates are laid out as
// a plain model of the calendar says.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "formats/raw/raw_sink.h"
#include "formats/report/report_sink.h"
#include "fuzz_support.h"
#include "listfile/list_file.h"

namespace {

using vorn::fuzzing::Check;

// `offset` is where the count byte of an area lies and `width` the text after it, so the text
// starts at `offset + 1` and the next area at `offset + 1 + width`: 0 + 1 + 20 gives 21.
struct Field {
  std::size_t offset, width;
  const char* label;
};
constexpr Field kFields[] = {{0, 20, "Phone Number: "},     {21, 30, "System Name: "},
                             {52, 30, "Sysop Name: "},      {83, 30, "Description: "},
                             {114, 4, "Max Modem Speed: "}, {119, 8, "Software: "}};

// Least significant byte first. Each byte goes through unsigned char, or one of 0x80 and up would
// smear its sign over the higher bits; four bytes of FF give -1.
std::int32_t StampAt(const std::string& entry, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= std::uint32_t{static_cast<unsigned char>(entry[offset + i])} << (8 * i);
  return static_cast<std::int32_t>(value);
}

// The picture of a stamp, found by walking whole years and months from 1970.
std::string ModelPicture(std::int64_t stamp) {
  // Division rounds toward zero, so a stamp before 1970 leaves negative seconds, mended below: -1
  // becomes day -1, second 86399, which is 23:59 on 31 December 1969.
  std::int64_t days = stamp / 86400, seconds = stamp % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  int year = 1970;
  // Every fourth year is enough here: 32-bit stamps reach from 1901 to 2038, and 2000 is a leap
  // year.
  auto length = [](int y) { return y % 4 == 0 ? 366 : 365; };
  while (days < 0) days += length(--year);
  while (days >= length(year)) days -= length(year++);
  const int months[] = {31, year % 4 == 0 ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  while (days >= months[month]) days -= months[month++];
  const long numbers[] = {month + 1, days + 1, year - 1900, seconds / 3600, seconds % 3600 / 60};
  std::string picture;
  const char* between[] = {"/", "/", " ", ":", ""};
  for (int i = 0; i < 5; ++i) {
    char field[24];
    // A number too wide for two places is written whole after a percent sign. Only the year gets
    // there: 1999 gives "99", 2001 gives "%101".
    if (numbers[i] >= -9 && numbers[i] <= 99) {
      std::snprintf(field, sizeof field, "%2ld", numbers[i]);
    } else {
      std::snprintf(field, sizeof field, "%%%ld", numbers[i]);
    }
    picture += field;
    picture += between[i];
  }
  return picture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // -1 keeps an input too short for an entry out of libFuzzer's corpus.
  if (size < vorn::kEntrySize) return -1;
  static vorn::fuzzing::MemoryFile list, raw, report;
  const std::string entry(reinterpret_cast<const char*>(data), vorn::kEntrySize);
  list.Replace(entry);

  {
    vorn::InputFile input = vorn::InputFile::Open(list.path());
    vorn::OutputFile text(raw.OpenForWriting(), "raw");
    vorn::ListRecord record;
    vorn::ReadEntry(input, record);
    vorn::WriteRawGroup(text, record);
    text.Close();
  }
  std::string expected_raw;
  // The whole width is expected whatever the count byte says, filler included.
  for (const Field& field : kFields)
    expected_raw += entry.substr(field.offset + 1, field.width) + "\r\n";
  Check(raw.Contents() == expected_raw, "raw text differs from the entry's areas");

  {
    vorn::InputFile input = vorn::InputFile::Open(list.path());
    vorn::OutputFile text(report.OpenForWriting(), "report");
    vorn::ListRecord record;
    vorn::ReadEntry(input, record);
    vorn::WriteLabelledBlock(text, record);
    text.Close();
  }
  std::string expected_block;
  for (const Field& field : kFields) {
    expected_block += field.label + entry.substr(field.offset + 1, field.width) + "\r\n";
  }
  expected_block += "First date recorded: " + ModelPicture(StampAt(entry, 128)) + "\r\n";
  expected_block += "Last date edited: " + ModelPicture(StampAt(entry, 132)) + "\r\n";
  // The last area has its count at 136, after the two four-byte stamps, and its 36 bytes end the
  // entry at 173.
  expected_block += "Added by: " + entry.substr(137, 36) + "\r\n\r\n";
  Check(report.Contents() == expected_block, "labelled block differs from the model");
  return 0;
}
