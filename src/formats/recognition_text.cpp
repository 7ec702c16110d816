#include "formats/recognition_text.h"

#include <algorithm>
#include <array>

#include "text/byte_order_mark.h"
#include "text/end_of_text.h"

namespace vorn {

namespace {

bool IsContinuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// The lines a text begins with, at most `N`: parted by CR LF, a lone LF or a lone CR; the
// last without a line end only when the text ends there.
template <std::size_t N>
struct FirstLines {
  std::array<std::string_view, N> lines{};
  std::size_t count = 0;
};

template <std::size_t N>
FirstLines<N> LinesOf(std::string_view text, bool whole) noexcept {
  FirstLines<N> first;
  while (first.count < N) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      if (whole && !text.empty()) first.lines[first.count++] = text;
      break;
    }
    first.lines[first.count++] = text.substr(0, end);
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
  return first;
}

}  // namespace

std::optional<std::size_t> Utf8Characters(std::string_view bytes) noexcept {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++characters;
      ++i;
      continue;
    }
    // The length the lead byte gives, and the range its first continuation must fall in
    // (which rules out overlong forms, surrogates and code points past U+10FFFF).
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return std::nullopt;
    }
    if (i + length > bytes.size()) return std::nullopt;
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return std::nullopt;
    for (std::size_t k = 2; k < length; ++k) {
      if (!IsContinuation(static_cast<unsigned char>(bytes[i + k]))) return std::nullopt;
    }
    // U+0300 to U+036F, CC 80 to CD AF: a mark that joins the letter before it.
    const bool combining = length == 2 && (lead == 0xCC || (lead == 0xCD && second <= 0xAF));
    if (!combining || characters == 0) ++characters;
    i += length;
  }
  return characters;
}

std::size_t LineCharacters(std::string_view line) noexcept {
  return Utf8Characters(line).value_or(line.size());
}

bool IsTextOfLines(std::string_view bytes) noexcept {
  if (bytes.find_first_of("\r\n") == std::string_view::npos) return false;
  return std::all_of(bytes.begin(), bytes.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\r' || c == '\n' ||
           c == '\0' || c == kEndOfText;
  });
}

bool LooksLikeTable(std::string_view bytes, bool whole) noexcept {
  bytes = WithoutByteOrderMark(bytes);
  bytes.remove_prefix(std::min(bytes.find_first_not_of("\r\n"), bytes.size()));
  const FirstLines<5> first = LinesOf<5>(bytes, whole);
  if (first.count < 2) return false;
  // Lines of text: random bytes have separators in their lines too, but control bytes as
  // well, which a table hardly holds (a tab parts its fields, a Ctrl-Z may end it).
  for (std::size_t i = 0; i < first.count; ++i) {
    if (std::any_of(first.lines[i].begin(), first.lines[i].end(), [](char c) {
          return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != kEndOfText;
        })) {
      return false;
    }
  }
  const std::string_view header = first.lines[0];
  const std::size_t start = header.find_first_not_of(" \t");
  // JSON begins so.
  if (start != std::string_view::npos && (header[start] == '{' || header[start] == '[')) {
    return false;
  }
  if (header.size() == 5 && (header.starts_with("sep=") || header.starts_with("SEP="))) {
    return true;
  }
  return std::any_of(kFieldSeparators.begin(), kFieldSeparators.end(), [&first](char separator) {
    const auto count = [separator](std::string_view line) {
      return std::count(line.begin(), line.end(), separator);
    };
    const auto in_header = count(first.lines[0]);
    if (in_header == 0) return false;
    for (std::size_t i = 1; i < first.count; ++i) {
      if (count(first.lines[i]) < in_header) return false;
    }
    return true;
  });
}

Utf16 Utf16Of(std::string_view bytes) noexcept {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return Utf16::kMarked;
  // Enough characters to tell by, and no more than a few lines' worth.
  constexpr std::size_t kFewest = 4;
  constexpr std::size_t kMost = 256;
  const std::size_t pairs = std::min(bytes.size() / 2, kMost);
  if (pairs < kFewest) return Utf16::kNone;
  std::size_t zero_first = 0;
  std::size_t zero_second = 0;
  for (std::size_t i = 0; i < pairs; ++i) {
    zero_first += bytes[2 * i] == 0 ? 1 : 0;
    zero_second += bytes[2 * i + 1] == 0 ? 1 : 0;
  }
  // Nine in ten of one side zero, one in ten at most of the other.
  const auto most = [pairs](std::size_t zeros) { return zeros * 10 >= pairs * 9; };
  const auto few = [pairs](std::size_t zeros) { return zeros * 10 <= pairs; };
  if (most(zero_second) && few(zero_first)) return Utf16::kLittleEndian;
  if (most(zero_first) && few(zero_second)) return Utf16::kBigEndian;
  return Utf16::kNone;
}

}  // namespace vorn
