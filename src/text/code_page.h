#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "listfile/list_record.h"
#include "text/byte_classes.h"

namespace vorn {

// How the text of raw text and the report is written and read: UTF-8 through the table
// below, or code page 437 as the bytes stand.
enum class TextEncoding { kUtf8, kCodePage437 };

// Code page 437 and Unicode, one table for every text the program writes or reads in UTF-8:
// a bijection of all 256 bytes. 0x20 to 0x7E are ASCII, 0x80 to 0xFF code page 437's own
// characters, 0x01 to 0x1F and 0x7F the glyphs the old screen showed for them (☺ ☻ ♥ … ⌂)
// and 0x00 is ␀ (U+2400), distinct from a blank: no byte of a field is a control
// character once it is text.
inline constexpr std::array<char32_t, 256> kCodePage437{
    0x2400, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  //
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  //
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  //
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  //
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  //
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  //
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  //
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// The byte for a character, or nothing when code page 437 has none. Besides its glyph, a
// C0 control character or DEL written as itself stands for its own byte (a tab typed in
// an editor, a "\n" in JSON).
std::optional<unsigned char> ByteForCharacter(char32_t character) noexcept;

// The UTF-8 of every byte's character: one to three bytes.
struct Utf8Glyph {
  std::array<char, 3> bytes;
  std::uint8_t length;
};

inline constexpr std::array<Utf8Glyph, 256> kUtf8Glyphs = [] {
  std::array<Utf8Glyph, 256> glyphs{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const char32_t c = kCodePage437[byte];
    Utf8Glyph& glyph = glyphs[byte];
    if (c < 0x80) {
      glyph = {{static_cast<char>(c), 0, 0}, 1};
    } else if (c < 0x800) {
      glyph = {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0}, 2};
    } else {
      glyph = {{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                static_cast<char>(0x80 | (c & 0x3F))},
               3};
    }
  }
  return glyphs;
}();

// The most UTF-8 bytes one byte of code page 437 becomes.
inline constexpr std::size_t kLongestGlyph = 3;

// `cp437` as UTF-8 at `out` (room for kLongestGlyph bytes a byte); gives the end. `classes`
// are the text's (BlockClasses).
inline char* PutUtf8(char* out, std::string_view cp437, unsigned classes) noexcept {
  if ((classes & kNotPrintableAscii) == 0) {
    CopyShort(out, cp437.data(), cp437.size());
    return out + cp437.size();
  }
  for (const char byte : cp437) {
    const Utf8Glyph& glyph = kUtf8Glyphs[static_cast<unsigned char>(byte)];
    std::memcpy(out, glyph.bytes.data(), kLongestGlyph);
    out += glyph.length;
  }
  return out;
}
// One byte of code page 437 as UTF-8.
inline char* PutGlyph(char* out, char cp437) noexcept {
  const Utf8Glyph& glyph = kUtf8Glyphs[static_cast<unsigned char>(cp437)];
  std::memcpy(out, glyph.bytes.data(), kLongestGlyph);
  return out + glyph.length;
}

// Text in UTF-8, given in pieces that may split a character, written as code page 437
// into a text field's area: a character code page 437 has no byte for, or bytes that are
// not UTF-8, become "?". A letter followed by a combining mark (e and U+0301) is the one
// character they make where the table has it (é), as though written precomposed.
class AreaFiller {
 public:
  struct Result {
    std::size_t characters = 0;  // in the text, stored or not
    bool cut = false;            // more characters than the area holds
    char32_t without_byte = 0;   // the first character with no byte, 0 for none
    bool not_utf8 = false;       // bytes that are not UTF-8 were met
  };

  // Writes into `area`, which holds `capacity` bytes and is left as it is beyond the text.
  void Begin(char* area, std::size_t capacity) noexcept;
  void Append(std::string_view utf8) noexcept;
  void AppendCharacter(char32_t character) noexcept;
  // What the text was; an unfinished character at its end is bytes that are not UTF-8.
  Result Finish() noexcept;

 private:
  void Store(unsigned char byte) noexcept {
    if (result_.characters < capacity_) area_[result_.characters] = static_cast<char>(byte);
    ++result_.characters;
    last_ = byte;
  }
  void StartCharacter(char32_t bits, int continuations, char32_t smallest) noexcept {
    pending_ = bits;
    pending_left_ = continuations;
    pending_smallest_ = smallest;
  }
  void NotUtf8() noexcept {
    result_.not_utf8 = true;
    Store('?');
  }

  char* area_ = nullptr;
  std::size_t capacity_ = 0;
  Result result_;
  char32_t pending_ = 0;           // the bits of an unfinished character
  int pending_left_ = 0;           // its continuation bytes still to come
  char32_t pending_smallest_ = 0;  // the least character its length may spell
  unsigned char last_ = 0;         // the byte of the last character, stored or beyond the area
};

}  // namespace vorn
