#include "convert/code_page.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn {

namespace {

struct CharacterByte {
  char32_t character;
  unsigned char byte;
};

// Every character of the table that is not printable ASCII, in the order of the
// characters, for a binary search.
constexpr auto kByteOfCharacter = [] {
  std::array<CharacterByte, 256 - 95> pairs{};
  std::size_t next = 0;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    if (byte >= 0x20 && byte <= 0x7E) continue;
    pairs[next++] = {kCodePage437[byte], static_cast<unsigned char>(byte)};
  }
  std::sort(pairs.begin(), pairs.end(), [](const CharacterByte& a, const CharacterByte& b) {
    return a.character < b.character;
  });
  return pairs;
}();

}  // namespace

std::optional<unsigned char> ByteForCharacter(char32_t character) noexcept {
  if (character < 0x80) return static_cast<unsigned char>(character);
  const auto* found = std::lower_bound(
      kByteOfCharacter.begin(), kByteOfCharacter.end(), character,
      [](const CharacterByte& pair, char32_t wanted) { return pair.character < wanted; });
  if (found == kByteOfCharacter.end() || found->character != character) return std::nullopt;
  return found->byte;
}

bool AllPrintableAscii(std::string_view bytes) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Printable ASCII is 20h to 7Eh: as signed bytes, greater than 1Fh and less than 7Fh.
  const __m128i low = _mm_set1_epi8(0x1F);
  const __m128i high = _mm_set1_epi8(0x7F);
  for (; i + 16 <= bytes.size(); i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    const __m128i good = _mm_and_si128(_mm_cmpgt_epi8(chunk, low), _mm_cmplt_epi8(chunk, high));
    if (_mm_movemask_epi8(good) != 0xFFFF) return false;
  }
#endif
  for (; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x20 || byte > 0x7E) return false;
  }
  return true;
}

void AreaFiller::Begin(char* area, std::size_t capacity) noexcept {
  area_ = area;
  capacity_ = capacity;
  result_ = {};
  pending_left_ = 0;
}

void AreaFiller::AppendCharacter(char32_t character) noexcept {
  const std::optional<unsigned char> byte = ByteForCharacter(character);
  if (byte) {
    Store(*byte);
    return;
  }
  if (result_.without_byte == 0) result_.without_byte = character;
  Store('?');
}

void AreaFiller::Append(std::string_view utf8) noexcept {
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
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
    }
    if (byte < 0x80) {
      Store(byte);
    } else if ((byte & 0xE0) == 0xC0) {
      StartCharacter(byte & 0x1Fu, 1, 0x80);
    } else if ((byte & 0xF0) == 0xE0) {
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
