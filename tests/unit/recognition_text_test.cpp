// The shapes of text recognition tells formats by, at their edges: what UTF-8 is and how
// many characters a line shows, a table, UTF-16.
#include "formats/recognition_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vorn {
namespace {

TEST(RecognitionText, Utf8IsCountedAsAFieldStoresItAndRefusedAsTheReadersRefuseIt) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::size_t> characters;
  };
  const Case cases[] = {
      {"ASCII", "Harbor", 6},
      {"two, three and four bytes", "\xC3\xA9\xE2\x98\xBA\xF0\x9F\x98\x80", 3},
      {"a combining mark joins the letter before it", "Cafe\xCC\x81", 4},
      {"a combining mark first is a character", "\xCC\x81x", 2},
      {"the last code point", "\xF4\x8F\xBF\xBF", 1},
      {"an overlong form", "\xC0\xAF", std::nullopt},
      {"an overlong form of three bytes", "\xE0\x80\xAF", std::nullopt},
      {"a surrogate", "\xED\xA0\x80", std::nullopt},
      {"past U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
      {"a lone continuation byte (code page 437's e acute)", "Caf\x82", std::nullopt},
      {"a character cut off", "ab\xE2\x98", std::nullopt},
      {"a lead byte before a letter (code page 437's box drawing)", "\xC9\xCD\xBB", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8Characters(c.bytes), c.characters) << c.what;
    // A line that is not UTF-8 shows a character a byte, as code page 437.
    EXPECT_EQ(LineCharacters(c.bytes), c.characters.value_or(c.bytes.size())) << c.what;
  }
}

TEST(RecognitionText, ATableIsASeparatorInItsFirstLineAndAsOftenInTheNext) {
  struct Case {
    const char* what;
    std::string bytes;
    bool whole;
    bool table;
  };
  const Case cases[] = {
      {"commas, CR LF", "name,number\r\nHarbor,555\r\n", true, true},
      {"semicolons, LF", "a;b;c\nx;y;z\n1;2;3\n", true, true},
      {"tabs, a lone CR", "a\tb\rx\ty\r", true, true},
      {"a quoted separator is still one more", "a,b\r\n\"x,y\",z\r\n", true, true},
      {"a last line without its end, when the input ends", "a,b\r\nx,y", true, true},
      {"... but not when more may come", "a,b\r\nx,y", false, false},
      {"a byte order mark and blank lines first", "\xEF\xBB\xBF\r\n\r\na,b\r\nx,y\r\n", true, true},
      {"a declared separator", "sep=|\r\nname|number\r\n", true, true},
      {"a row with fewer separators", "a,b,c\r\nx,y\r\n", true, false},
      {"one line alone", "Dear sysop, here is my list.\n", true, false},
      {"no separator", "phone\r\nMy BBS\r\n", true, false},
      {"JSON Lines", "{\"a\":1,\"b\":2}\n{\"a\":3,\"b\":4}\n", true, false},
      {"a JSON array", "[1,2]\n[3,4]\n", true, false},
      {"only the first five lines count", "a,b\n1,2\n3,4\n5,6\n7,8\nno separator\n", true, true},
      // Random bytes have their separators too, but control bytes among them.
      {"a control byte in the first line", "\xF8\x01;\xEF\n;x\n", true, false},
      {"a bell in a later line", "a;b\nx;\ay\n", true, false},
      {"a Ctrl-Z ending the text", "a,b\r\nx,y\x1A", true, true},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeTable(c.bytes, c.whole), c.table) << c.what;
}

TEST(RecognitionText, Utf16IsToldByItsMarkOrItsZeroBytes) {
  const auto wide = [](const std::string& text, bool big_endian) {
    std::string bytes;
    for (const char c : text) {
      bytes += big_endian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    }
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
    Utf16 kind;
  };
  const Case cases[] = {
      {"a little-endian mark", std::string("\xFF\xFE") + "x", Utf16::kMarked},
      {"a big-endian mark", std::string("\xFE\xFF") + "x", Utf16::kMarked},
      {"little-endian", wide("phone,system\r\n", false), Utf16::kLittleEndian},
      {"big-endian", wide("phone,system\r\n", true), Utf16::kBigEndian},
      {"too few characters to tell", wide("abc", false), Utf16::kNone},
      {"zero bytes on both sides", std::string(64, '\0'), Utf16::kNone},
      {"a list's NUL filler",
       "\x0E"
       "1-783-555-9150" +
           std::string(40, '\0') + "Harbor",
       Utf16::kNone},
      {"text", "phone,system\r\n", Utf16::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16Of(c.bytes), c.kind) << c.what;
}

TEST(RecognitionText, TextOfLinesHoldsNoControlByteButTextsOwn) {
  using std::string_literals::operator""s;
  EXPECT_TRUE(IsTextOfLines("\r\nMy BBS\r\n\tJoe\0\0\r\n\x1a"s));
  // Line ends of any kind.
  EXPECT_TRUE(IsTextOfLines("\nMy BBS\nJoe\n"));
  EXPECT_TRUE(IsTextOfLines("\rMy BBS\rJoe\r"));
  EXPECT_FALSE(IsTextOfLines("My BBS"));  // no line end
  // A list's length bytes are control bytes.
  EXPECT_FALSE(
      IsTextOfLines("\x0E"
                    "1-783-555-9150\r\n\x12The Copper Lantern"));
}

}  // namespace
}  // namespace vorn
