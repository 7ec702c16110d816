/*
 * Passes byte strings through a real file to a TextLineReader and compares the lines that come
 * back. Read stores the bytes in a temporary directory, collects lines until the reader reports
 * its end, then makes one further read that is expected to fail. Both results travel in one
 * Reading, so a single EXPECT_EQ checks the lines and the behaviour at the end.
 */
#include "formats/raw/text_line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/numbered_error.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

struct Reading {
  std::vector<std::string> lines;  // read while the input was not at its end
  bool then_past_end = false;      // one more read raised 62
  friend bool operator==(const Reading&, const Reading&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Reading; a failed comparison then shows the lines.
void PrintTo(const Reading& reading, std::ostream* out) {
  *out << ::testing::PrintToString(reading.lines) << (reading.then_past_end ? " then 62" : "");
}

Reading Read(const std::string& bytes, std::size_t width = 100) {
  testing::TempDir dir;
  testing::WriteFile(dir / "text", bytes);
  InputFile input = InputFile::Open((dir / "text").string());
  TextLineReader reader(input);
  Reading reading;
  while (!reader.AtEndOfInput()) {
    std::string area(width, '?');
    // The returned count cuts off the "?" filler, so a wrong count shows up as missing characters
    // or stray question marks.
    area.resize(reader.ReadTextLine(area.data(), width));
    reading.lines.push_back(area);
  }
  try {
    std::string area(width, '?');
    reader.ReadTextLine(area.data(), width);
  } catch (const NumberedError& failure) {
    // A read that succeeds, or one that fails with another number, leaves this false and the
    // comparison fails.
    reading.then_past_end = failure.number() == error::kInputPastEnd;
  }
  return reading;
}

TEST(TextLineReader, ReadsLinesAsTheOldSystemDid) {
  struct Case {
    const char* name;
    std::string bytes;
    Reading expected;
  };
  // Texts holding a NUL give their length, since a conversion from a plain literal would stop at
  // the first NUL and "a\0b\r\n" would arrive as "a".
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\n", {{"a", "b"}, true}},
      {"CR alone", "a\rb\r", {{"a", "b"}, true}},
      {"LF alone is a character", "a\nb\nc\n", {{"a\nb\nc\n"}, true}},
      {"CR after a LF of the line is a character", "a\n\rb\r\nc", {{"a\n\rb", "c"}, true}},
      {"no final line end", "a\r\nlast", {{"a", "last"}, true}},
      {"NUL dropped", std::string("a\0b\r\n", 5), {{"ab"}, true}},
      {"NUL between CR and LF", std::string("a\r\0\nb", 5), {{"a", "b"}, true}},
      {"NUL left at the end", std::string("a\r\n\0", 4), {{"a", ""}, true}},
      {"NUL after CR, no LF", std::string("a\r\0", 3), {{"a", ""}, true}},
      {"NUL after CR, then Ctrl-Z", std::string("a\r\0\x1a", 4), {{"a", ""}, true}},
      {"LF, CR, NUL at the end", std::string("a\n\rb\r\n\r\0", 8), {{"a\n\rb", "", ""}, true}},
      {"NUL between LF and CR: the CR ends the line",
       std::string("Harbor\n\0\0\r\nnext", 15),
       {{"Harbor\n", "next"}, true}},
      {"Ctrl-Z at the end", "a\r\n\x1a", {{"a"}, true}},
      {"Ctrl-Z inside a line",
       "a\x1a"
       "b\r\nc\r\n",
       {{"a"}, true}},
      {"Ctrl-Z right after CR", "a\r\x1a\r\n", {{"a"}, true}},
      {"empty input", "", {{}, true}},
      {"trailing empty line", "a\r\n\r\n", {{"a", ""}, true}},
      {"blank line", " \r\n", {{" "}, true}},
      {"other bytes unchanged", "\t\xfa\xff\x7f\r\n", {{"\t\xfa\xff\x7f"}, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.bytes), c.expected) << c.name;
}

TEST(TextLineReader, KeepsTheFieldsWidthOfALineOfAnyLength) {
  // The rest of a long line is dropped, not handed out as the next one: after "abc" comes "X",
  // never "def".
  EXPECT_EQ(Read("abcdefg\r\nX\r\n", 3), (Reading{{"abc", "X"}, true}));
  const std::string long_line(3 * InputFile::kBufferSize + 17, 'L');
  EXPECT_EQ(Read(long_line + "\r\nnext", 20), (Reading{{std::string(20, 'L'), "next"}, true}));
  // A line end that falls on the buffer's edge.
  const std::string edge(InputFile::kBufferSize - 1, 'e');
  // The CR is the last byte of the first kBufferSize bytes and the LF the first of the next, so
  // the pair must be recognised across a refill.
  EXPECT_EQ(Read(edge + "\r\nnext", 4), (Reading{{"eeee", "next"}, true}));
}

}  // namespace
}  // namespace vorn
