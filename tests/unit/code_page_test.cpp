/*
 * Checks the table between bytes and characters, the filler that turns UTF-8 pieces into a fixed
 * area of bytes, and the lookup of byte classes in a block. Expected values come from literal
 * tables or from plain helpers written here, so the code under test is not measured against
 * itself. The filler is driven in a fixed order: it is given its area, then the pieces, and is
 * finished before the area is read.
 */
#include "text/code_page.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

// The UTF-8 of a character, written out independently of the program's table.
std::string Utf8(char32_t c) {
  std::string out;
  // The ranges decide the number of bytes. For é, U+00E9, the top bits give 0xC0 | 3 = 0xC3 and
  // the low six 0x80 | 0x29 = 0xA9.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // For ☺, U+263A, the three parts are 2, 0x18 and 0x3A, giving E2 98 BA. Surrogates are not
    // refused, so callers must pass real characters.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

TEST(CodePage437, IsABijectionOfAllBytesWithNoControlCharacter) {
  // Collects the characters so that their number, checked after the loop, proves that no two bytes
  // share one.
  std::set<char32_t> characters;
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t c = kCodePage437[static_cast<std::size_t>(byte)];
    characters.insert(c);
    // The two ranges are the C0 controls, then DEL with the C1 controls; none of them may reach a
    // screen through the table.
    EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F)) << "byte " << byte;
    EXPECT_EQ(ByteForCharacter(c), byte) << "byte " << byte;
    const std::string cp437(1, static_cast<char>(byte));
    // PutUtf8 writes through a bare pointer and returns the end of what it wrote, so the buffer
    // must have room for the longest glyph first and is trimmed afterwards.
    std::string out(kLongestGlyph, '\0');
    out.resize(
        static_cast<std::size_t>(PutUtf8(out.data(), cp437, kNotPrintableAscii) - out.data()));
    EXPECT_EQ(out, Utf8(c)) << "byte " << byte;
  }
  EXPECT_EQ(characters.size(), 256u);
  // The glyphs the old screen showed, a few of them, and the choice for NUL.
  EXPECT_EQ(kCodePage437[0x00], U'\u2400');
  EXPECT_EQ(kCodePage437[0x01], U'☺');
  EXPECT_EQ(kCodePage437[0x0D], U'♪');
  EXPECT_EQ(kCodePage437[0x1A], U'→');
  EXPECT_EQ(kCodePage437[0x7F], U'⌂');
  EXPECT_EQ(kCodePage437[0x80], U'Ç');
  EXPECT_EQ(kCodePage437[0xFA], U'·');
  EXPECT_EQ(kCodePage437[0xFF], U'\u00A0');
}

TEST(CodePage437, ControlCharactersWrittenAsThemselvesAreTheirOwnBytes) {
  // The way back therefore accepts more than the table gives out: both U+0001 and ☺ lead to byte
  // 0x01.
  for (char32_t c = 0; c < 0x20; ++c) EXPECT_EQ(ByteForCharacter(c), c);
  EXPECT_EQ(ByteForCharacter(0x7F), 0x7F);
  // The C1 controls are not taken as their own bytes: 0x80 already stands for Ç, so U+0080 has no
  // byte.
  for (const char32_t none : {U'€', U'\u0080', U'\u009B', U'\uFFFD', U'\U0001F600', U'\u00A4'}) {
    EXPECT_FALSE(ByteForCharacter(none)) << static_cast<unsigned>(none);
  }
}

struct Filled {
  // The whole area, with the bytes the filler left untouched.
  std::string area;
  AreaFiller::Result result;
};

Filled Fill(const std::vector<std::string>& pieces, std::size_t capacity = 8) {
  // The dots show how far the filler wrote: "Harbor.." means six bytes written and two left alone.
  std::string area(capacity, '.');
  AreaFiller filler;
  filler.Begin(area.data(), capacity);
  for (const std::string& piece : pieces) filler.Append(piece);
  // Must come before the area is read: whether a character at the end is cut short is known only
  // once no more pieces can come.
  const AreaFiller::Result result = filler.Finish();
  return {area, result};
}

TEST(AreaFiller, WritesUtf8IntoAnAreaAsCodePage437) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::string area;
    // Counts the whole text, including what did not fit: five é in an area of four give 5, with
    // `cut` set.
    std::size_t characters;
    bool cut;
    // The character that had no byte, or 0 when there was none. Such a character and malformed
    // UTF-8 both appear as "?" in the area, so this and `not_utf8` tell them apart.
    char32_t without_byte;
    bool not_utf8;
  };
  // A combining mark joins the letter before it when the table has the pair, and the two count as
  // one character. Otherwise the mark counts by itself and becomes "?": "x" with an acute accent
  // gives "x?" and 2. The last case shows that a mark also joins a letter already past the area,
  // so it is not reported as lacking a byte. A malformed sequence gives one "?" for the whole, as
  // the three bytes of the surrogate do.
  const Case cases[] = {
      {"ASCII", {"Harbor"}, "Harbor..", 6, false, 0, false},
      {"glyphs and accents", {"Caf\xc3\xa9 \xe2\x98\xba"}, "Caf\x82 \x01..", 6, false, 0, false},
      {"a character split between pieces",
       {"\xc3", "\xa9", "\xe2\x99", "\xa5"},
       "\x82\x03......",
       2,
       false,
       0,
       false},
      {"cut by characters, never inside one",
       {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
       "\x82\x82\x82\x82",
       5,
       true,
       0,
       false},
      {"no byte for the euro", {"5\xe2\x82\xac"}, "5?......", 2, false, U'€', false},
      {"a lone continuation byte", {"a\x80z"}, "a?z.....", 3, false, 0, true},
      {"an overlong NUL", {"\xc0\x80"}, "?.......", 1, false, 0, true},
      {"a surrogate spelled in UTF-8", {"\xed\xa0\x80"}, "?.......", 1, false, 0, true},
      {"a character cut short at the end", {"ab\xe2\x98"}, "ab?.....", 3, false, 0, true},
      {"a character cut short by another", {"\xe2\x98z"}, "?z......", 2, false, 0, true},
      {"control characters as themselves", {"a\tb\r\n"}, "a\tb\r\n...", 5, false, 0, false},
      // A letter and a combining mark after it, as decomposed text spells é.
      {"a letter and its accent", {"Cafe\xcc\x81"}, "Caf\x82....", 4, false, 0, false},
      {"capitals and other marks",
       {"E\xcc\x81"
        "N\xcc\x83"
        "A\xcc\x8a"
        "u\xcc\x88"
        "C\xcc\xa7"},
       "\x90\xa5\x8f\x81\x80...",
       5,
       false,
       0,
       false},
      {"the accent in a piece of its own",
       {"e", "\xcc", "\x81"},
       "\x82.......",
       1,
       false,
       0,
       false},
      {"a second accent, which nothing takes",
       {"e\xcc\x81\xcc\x81"},
       "\x82?......",
       2,
       false,
       0x0301,
       false},
      {"an accent the table has no letter with",
       {"x\xcc\x81"},
       "x?......",
       2,
       false,
       0x0301,
       false},
      {"an accent first",
       {"\xcc\x81"
        "a"},
       "?a......",
       2,
       false,
       0x0301,
       false},
      {"an accent after a ?", {"\x80\xcc\x81"}, "??......", 2, false, 0x0301, true},
      {"an accent on the area's last letter", {"abce\xcc\x81"}, "abc\x82", 4, false, 0, false},
      {"an accent on a letter past the area", {"abcde\xcc\x81"}, "abcd", 5, true, 0, false},
  };
  for (const Case& c : cases) {
    // The expected area also chooses the capacity: one of four bytes asks for an area of four.
    const std::size_t capacity = c.area.size() == 4 ? 4 : 8;
    const Filled filled = Fill(c.pieces, capacity);
    EXPECT_EQ(filled.area, c.area) << c.what;
    EXPECT_EQ(filled.result.characters, c.characters) << c.what;
    EXPECT_EQ(filled.result.cut, c.cut) << c.what;
    EXPECT_EQ(filled.result.without_byte, c.without_byte) << c.what;
    EXPECT_EQ(filled.result.not_utf8, c.not_utf8) << c.what;
  }
  // An accent escaped in JSON ("e\u0301") comes as a character of its own.
  std::string area(4, '.');
  AreaFiller filler;
  filler.Begin(area.data(), area.size());
  filler.Append("e");
  // The letter came through Append and its mark comes through here, so both calls must share what
  // is remembered of the last letter.
  filler.AppendCharacter(0x0301);
  filler.AppendCharacter(U'n');
  filler.AppendCharacter(0x0303);
  EXPECT_EQ(filler.Finish().characters, 2u);
  EXPECT_EQ(area, "\x82\xa4..");
}

TEST(AreaFiller, GivesBackEveryByteItsTableWrote) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  std::string utf8(all.size() * kLongestGlyph, '\0');
  utf8.resize(
      static_cast<std::size_t>(PutUtf8(utf8.data(), all, kNotPrintableAscii) - utf8.data()));
  // The area holds exactly as many bytes as there are characters, so this also shows that a text
  // that just fits is not cut.
  const Filled filled = Fill({utf8}, 256);
  EXPECT_EQ(filled.area, all);
  EXPECT_FALSE(filled.result.not_utf8 || filled.result.cut || filled.result.without_byte);
}

// The classes of a text, a byte at a time, with `special` as the format's special bytes.
unsigned ClassesOf(std::string_view text, std::string_view special) {
  // Classes are only ever added, so the order of the bytes does not matter and an empty stretch
  // has none.
  unsigned classes = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) classes |= kNotPrintableAscii;
    if (special.find(c) != std::string_view::npos) classes |= kSpecialByte;
  }
  return classes;
}

// A block's classes are looked up by bit position across words and a last chunk that
// overlaps the one before: every stretch of every block length must say what the stretch
// alone says, for CSV's special bytes and for JSON's.
template <typename Classes>
void CheckEveryStretch(std::string_view special) {
  std::string block;
  // Plain letters with one byte of each class at a few places, some at word boundaries.
  for (std::size_t i = 0; i < Classes::kLongestBlock; ++i) block.push_back('a');
  // Pairs such as 15 and 16, 63 and 64, or 127 and 128 put a byte on each side of a boundary, so
  // that a shift wrong by one bit takes in the neighbour. The block must be at least 192 bytes
  // long for the last place to exist.
  for (const auto& [at, byte] :
       std::initializer_list<std::pair<std::size_t, char>>{{3, ','},
                                                           {15, '\x01'},
                                                           {16, '"'},
                                                           {63, '\\'},
                                                           {64, '\x80'},
                                                           {100, ','},
                                                           {127, '"'},
                                                           {128, '\x7f'},
                                                           {172, '\\'},
                                                           {191, '\x1a'}}) {
    block[at] = byte;
  }
  for (const std::size_t size : {16, 17, 31, 64, 65, 127, 128, 129, 173, 192}) {
    // Only the first `size` bytes belong to the block. With size 16 the quote at 16 lies just
    // behind it and must not be counted.
    const Classes classes(block.data(), size);
    for (std::size_t offset = 0; offset < size; ++offset) {
      // Includes the empty stretch, and goes to 40 so that stretches run across word boundaries,
      // such as 40 to 80.
      for (std::size_t length = 0; offset + length <= size && length <= 40; ++length) {
        const std::string_view stretch(block.data() + offset, length);
        ASSERT_EQ(classes.Of(stretch), ClassesOf(stretch, special))
            << "special " << special << ", size " << size << ", offset " << offset << ", length "
            << length;
      }
    }
  }
}

TEST(BlockClasses, GiveEveryStretchTheClassesOfItsOwnBytes) {
  // The string must name the same bytes as the template arguments; nothing but the comparison
  // itself ties the two together.
  CheckEveryStretch<BlockClasses<',', '"'>>(",\"");
  CheckEveryStretch<BlockClasses<'"', '\\'>>("\"\\");
  CheckEveryStretch<BlockClasses<>>("");
}

}  // namespace
}  // namespace vorn
