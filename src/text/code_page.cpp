#include "text/code_page.h"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

// The byte of every character up to the last of the table's (U+266B), 0x100 for none: a
// look-up of one step for the characters that are not ASCII.
constexpr char32_t kLastCharacter = 0x266B;
constexpr auto kByteOfCharacter = [] {
  std::array<std::uint16_t, kLastCharacter + 1> bytes{};
  bytes.fill(0x100);
  for (std::size_t byte = 0; byte < 256; ++byte) {
    bytes[kCodePage437[byte]] = static_cast<std::uint16_t>(byte);
  }
  return bytes;
}();
static_assert(std::ranges::max(kCodePage437) == kLastCharacter);

// Unicode's first block of combining marks, the accents a letter of the table may carry.
constexpr char32_t kFirstCombiningMark = 0x0300;
constexpr char32_t kLastCombiningMark = 0x036F;

// The characters of the table that Unicode spells also as a letter and a combining mark
// after it (é is e and U+0301), as text in its decomposed form (NFD, the names of many a
// file system) carries them: each character, its letter and its mark.
struct Decomposition {
  char32_t character;
  char32_t letter;
  char32_t mark;
};
constexpr Decomposition kDecompositions[] = {
    {U'Ç', U'C', 0x0327}, {U'ü', U'u', 0x0308}, {U'é', U'e', 0x0301}, {U'â', U'a', 0x0302},
    {U'ä', U'a', 0x0308}, {U'à', U'a', 0x0300}, {U'å', U'a', 0x030A}, {U'ç', U'c', 0x0327},
    {U'ê', U'e', 0x0302}, {U'ë', U'e', 0x0308}, {U'è', U'e', 0x0300}, {U'ï', U'i', 0x0308},
    {U'î', U'i', 0x0302}, {U'ì', U'i', 0x0300}, {U'Ä', U'A', 0x0308}, {U'Å', U'A', 0x030A},
    {U'É', U'E', 0x0301}, {U'ô', U'o', 0x0302}, {U'ö', U'o', 0x0308}, {U'ò', U'o', 0x0300},
    {U'û', U'u', 0x0302}, {U'ù', U'u', 0x0300}, {U'ÿ', U'y', 0x0308}, {U'Ö', U'O', 0x0308},
    {U'Ü', U'U', 0x0308}, {U'á', U'a', 0x0301}, {U'í', U'i', 0x0301}, {U'ó', U'o', 0x0301},
    {U'ú', U'u', 0x0301}, {U'ñ', U'n', 0x0303}, {U'Ñ', U'N', 0x0303},
};

// The same in bytes of code page 437, found in its table: the letter's byte, the mark, and
// the byte of the character they make.
struct Composition {
  unsigned char letter;
  char32_t mark;
  unsigned char character;
};
constexpr auto kCompositions = [] {
  std::array<Composition, std::size(kDecompositions)> compositions{};
  for (std::size_t i = 0; i < compositions.size(); ++i) {
    const Decomposition& d = kDecompositions[i];
    const std::uint16_t letter = kByteOfCharacter[d.letter];
    const std::uint16_t character = kByteOfCharacter[d.character];
    // A character or letter the table lacks stops the build here.
    if (letter > 0xFF || character > 0xFF) throw "a decomposition of a character not in the table";
    compositions[i] = {static_cast<unsigned char>(letter), d.mark,
                       static_cast<unsigned char>(character)};
  }
  return compositions;
}();

// The byte of the character `letter` and the combining mark `mark` after it make, 0 for
// none.
unsigned char ComposedByte(unsigned char letter, char32_t mark) noexcept {
  for (const Composition& composition : kCompositions) {
    if (composition.mark == mark && composition.letter == letter) return composition.character;
  }
  return 0;
}

}  // namespace

std::optional<unsigned char> ByteForCharacter(char32_t character) noexcept {
  if (character < 0x80) return static_cast<unsigned char>(character);
  if (character > kLastCharacter || kByteOfCharacter[character] > 0xFF) return std::nullopt;
  return static_cast<unsigned char>(kByteOfCharacter[character]);
}

void AreaFiller::Begin(char* area, std::size_t capacity) noexcept {
  area_ = area;
  capacity_ = capacity;
  result_ = {};
  pending_left_ = 0;
  last_ = 0;
}

void AreaFiller::AppendCharacter(char32_t character) noexcept {
  // A character cut short by this one is bytes that are not UTF-8, and comes first.
  if (pending_left_ > 0) {
    pending_left_ = 0;
    NotUtf8();
  }
  const std::optional<unsigned char> byte = ByteForCharacter(character);
  if (byte) {
    Store(*byte);
    return;
  }
  // A combining mark has no byte of its own; with the letter before it, it may make one
  // character the table has, which takes the letter's place.
  if (character >= kFirstCombiningMark && character <= kLastCombiningMark) {
    if (const unsigned char composed = ComposedByte(last_, character); composed != 0) {
      if (result_.characters <= capacity_) {
        area_[result_.characters - 1] = static_cast<char>(composed);
      }
      last_ = composed;
      return;
    }
  }
  if (result_.without_byte == 0) result_.without_byte = character;
  Store('?');
}

void AreaFiller::Append(std::string_view utf8) noexcept {
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Runs of ASCII, the most of any text, are copied as they are.
    if (pending_left_ == 0) {
      const std::size_t run = AsciiRun(utf8.data() + i, utf8.size() - i);
      if (run > 0) {
        if (result_.characters < capacity_) {
          std::memcpy(area_ + result_.characters, utf8.data() + i,
                      std::min(run, capacity_ - result_.characters));
        }
        result_.characters += run;
        i += run;
        last_ = static_cast<unsigned char>(utf8[i - 1]);
        continue;
      }
    }
    const auto byte = static_cast<unsigned char>(utf8[i++]);
    if (pending_left_ > 0) {
      if ((byte & 0xC0) == 0x80) {
        pending_ = pending_ << 6 | (byte & 0x3F);
        if (--pending_left_ == 0) {
          const bool valid = pending_ >= pending_smallest_ && pending_ <= 0x10FFFF &&
                             (pending_ < 0xD800 || pending_ > 0xDFFF);
          if (valid) {
            AppendCharacter(pending_);
          } else {
            NotUtf8();
          }
        }
        continue;
      }
      // A character cut short: that much is not UTF-8, and this byte starts afresh.
      pending_left_ = 0;
      NotUtf8();
      --i;
      continue;
    }
    if ((byte & 0xE0) == 0xC0) {
      StartCharacter(byte & 0x1Fu, 1, 0x80);
    } else if ((byte & 0xF0) == 0xE0) {
      // ␀, the zero byte that pads many a list's areas, is the commonest of them.
      if (byte == 0xE2 && i + 1 < utf8.size() && utf8[i] == '\x90' && utf8[i + 1] == '\x80') {
        // Filler comes in runs: the whole run at once.
        std::size_t run = 1;
        for (i += 2; i + 2 < utf8.size() && utf8[i] == '\xE2' && utf8[i + 1] == '\x90' &&
                     utf8[i + 2] == '\x80';
             i += 3) {
          ++run;
        }
        if (result_.characters < capacity_) {
          std::memset(area_ + result_.characters, 0, std::min(run, capacity_ - result_.characters));
        }
        result_.characters += run;
        last_ = 0;
        continue;
      }
      // The table's glyphs are three bytes each: whole in the piece, read at once.
      if (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80 &&
          (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
        const char32_t character = (byte & 0x0Fu) << 12 |
                                   (static_cast<unsigned char>(utf8[i]) & 0x3Fu) << 6 |
                                   (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        i += 2;
        if (character >= 0x800 && (character < 0xD800 || character > 0xDFFF)) {
          AppendCharacter(character);
        } else {
          NotUtf8();
        }
        continue;
      }
      StartCharacter(byte & 0x0Fu, 2, 0x800);
    } else if ((byte & 0xF8) == 0xF0) {
      StartCharacter(byte & 0x07u, 3, 0x10000);
    } else {
      NotUtf8();
    }
  }
}

AreaFiller::Result AreaFiller::Finish() noexcept {
  if (pending_left_ > 0) {
    pending_left_ = 0;
    NotUtf8();
  }
  result_.cut = result_.characters > capacity_;
  return result_;
}

}  // namespace vorn
