// How a text that is not the program's own stands in a message: on one line, and from the
// data no longer than a message shows.
#include "text/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

TEST(MessageText, ControlCharactersAndBrokenBytesAreEscapesAndUtf8StaysAsItIs) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {R"(plain text and "quotes")", R"(plain text and "quotes")"},
      {"a\nb\rc\td", R"(a\nb\rc\td)"},
      // A backslash is escaped too, or a line feed and a backslash and an n would look alike.
      {R"(C:\a\nb)", R"(C:\\a\\nb)"},
      {std::string("\0\x01\x1B[2J\x1F\x7F", 8), R"(\x00\x01\x1B[2J\x1F\x7F)"},
      {"Caf\xC3\xA9 \xE2\x98\xBA \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xE2\x98\xBA \xF0\x9F\x98\x80"},
      // C1 controls (NEL, CSI) and the line and paragraph separators end lines elsewhere.
      {"a\xC2\x85"
       "b\xC2\x9B"
       "c\xE2\x80\xA8"
       "d\xE2\x80\xA9",
       R"(a\u0085b\u009Bc\u2028d\u2029)"},
      {"\xC2\xA0\xE2\x80\xA7", "\xC2\xA0\xE2\x80\xA7"},  // their neighbours are no controls
      // Bytes that are not UTF-8: a lone continuation, a lead without its continuation, an
      // overlong form, a surrogate, beyond U+10FFFF, a character cut short at the end.
      {"\x80x\xC3(\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80\xE2\x98",
       R"(\x80x\xC3(\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80\xE2\x98)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OneLine(c.text), c.shown) << c.shown;
    EXPECT_EQ(FromData(c.text), c.shown) << c.shown;
  }
}

TEST(MessageText, ATextFromTheDataIsCutAfterItsFirstCharacters) {
  const std::string ascii(kLongestShown, 'a');
  const std::string e_acute = "\xC3\xA9";
  std::string accents;
  for (std::size_t i = 0; i < kLongestShown; ++i) accents += e_acute;
  struct Case {
    const char* what;
    std::string text;
    bool cut;
    std::string shown;
  };
  const Case cases[] = {
      {"as long as is shown", ascii, false, ascii},
      {"a character more", ascii + "b", false, ascii + "..."},
      {"characters of two bytes, counted as one", accents, false, accents},
      {"one of them more", accents + e_acute, false, accents + "..."},
      {"an escape counts as one character", std::string(kLongestShown, '\n') + "x", false,
       [] {
         std::string escapes;
         for (std::size_t i = 0; i < kLongestShown; ++i) escapes += "\\n";
         return escapes + "...";
       }()},
      {"the start of a longer text", "soon", true, "soon..."},
      {"empty", "", false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FromData(c.text, c.cut), c.shown) << c.what;
  // A text the user gave is shown whole.
  const std::string long_name(10000, 'n');
  EXPECT_EQ(OneLine(long_name + "\n"), long_name + "\\n");
}

// A reader keeps only kBytesShown bytes of a longer text: what a message shows of them is
// what it shows of the whole, whatever characters the text is made of.
TEST(MessageText, TheBytesKeptOfALongTextShowWhatTheWholeShows) {
  for (const std::string& unit :
       {std::string("a"), std::string("\xF0\x9F\x98\x80"), std::string("\xE2\x98\xBA"),
        std::string("\n"), std::string("\xFF")}) {
    std::string text;
    while (text.size() < 2 * kBytesShown) text += unit;
    EXPECT_EQ(FromData(text.substr(0, kBytesShown)), FromData(text)) << OneLine(unit);
    // The end of what is kept falls inside a character, which is then not shown.
    EXPECT_EQ(FromData(text.substr(0, kBytesShown - 1)), FromData(text)) << OneLine(unit);
  }
}

}  // namespace
}  // namespace vorn
