#include "curate/entry_key.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "curate/phone_digits.h"
#include "platform/ascii_case.h"
#include "text/code_page.h"
#include "text/iso_date.h"

namespace vorn {

namespace {

constexpr std::string_view kDigitsName = "phone_digits";

// One part of a key as named: "-name", "name:letters".
std::optional<KeyPart> PartNamed(std::string_view named) {
  KeyPart part;
  if (named.starts_with('-')) {
    part.descending = true;
    named.remove_prefix(1);
  }
  const std::size_t colon = std::min(named.find(':'), named.size());
  const std::string_view name = named.substr(0, colon);
  const std::string_view letters = named.substr(std::min(colon + 1, named.size()));
  // Names are looked up without their "-", which here is only the order's.
  if (name.starts_with('-') || (colon < named.size() && letters.empty())) return std::nullopt;
  for (const char letter : letters) {
    switch (letter) {
      case 'f':
        part.folded = true;
        break;
      case 'n':
        part.numeric = true;
        break;
      case 'r':
        part.descending = true;
        break;
      default:
        return std::nullopt;
    }
  }
  if (NamedAs(name, kDigitsName)) {
    part.digits = true;
  } else if (const std::optional<Column> column = ColumnNamed(name)) {
    part.column = *column;
  } else {
    return std::nullopt;
  }
  // A number and a date have no case, nor a number of their own to read.
  if ((part.folded || part.numeric) && (part.digits || IsDate(part.column))) return std::nullopt;
  return part;
}

// The number a text begins with as bytes whose order is the numbers': a class (below zero,
// zero, above), then for a number above zero the count of its whole digits and its digits
// without the leading and trailing zeros that change nothing, zero bytes after; below zero
// all of that the other way round. `width` bytes, the most a text of `width - 2` makes.
std::size_t NumberBytes(std::string_view text, char* bytes, std::size_t width) noexcept {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  const bool negative = at < text.size() && text[at] == '-';
  if (negative) ++at;
  const auto digit = [&](std::size_t i) {
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
  };
  while (at < text.size() && text[at] == '0') ++at;
  const std::size_t whole_start = at;
  while (digit(at)) ++at;
  const std::size_t whole_end = at;
  std::size_t fraction_start = at;
  std::size_t fraction_end = at;
  if (at < text.size() && text[at] == '.') {
    fraction_start = ++at;
    while (digit(at)) ++at;
    fraction_end = at;
    while (fraction_end > fraction_start && text[fraction_end - 1] == '0') --fraction_end;
  }
  const std::size_t whole = whole_end - whole_start;
  const bool zero = whole == 0 && fraction_end == fraction_start;
  std::memset(bytes, 0, width);
  if (zero) {
    bytes[0] = 2;
    return width;
  }
  bytes[0] = negative ? 1 : 3;
  bytes[1] = static_cast<char>(whole);
  std::size_t out = 2;
  for (std::size_t i = whole_start; i < whole_end; ++i) bytes[out++] = text[i];
  for (std::size_t i = fraction_start; i < fraction_end; ++i) bytes[out++] = text[i];
  if (negative) {
    for (std::size_t i = 1; i < width; ++i) bytes[i] = static_cast<char>(~bytes[i]);
  }
  return width;
}

}  // namespace

EntryKey EntryKey::PhoneDigits() {
  EntryKey key;
  key.parts_.push_back({Column::kPhone, true});
  return key;
}

std::optional<EntryKey> EntryKey::Named(std::string_view names) {
  EntryKey key;
  for (;;) {
    const std::size_t comma = std::min(names.find(','), names.size());
    const std::optional<KeyPart> part = PartNamed(names.substr(0, comma));
    if (!part) return std::nullopt;
    key.parts_.push_back(*part);
    if (comma == names.size()) return key;
    names.remove_prefix(comma + 1);
  }
}

std::string EntryKey::name() const {
  std::string name;
  for (const KeyPart& part : parts_) {
    if (!name.empty()) name.append(",");
    if (part.descending) name.append("-");
    name.append(part.digits ? kDigitsName : NameOf(part.column));
    if (part.folded || part.numeric) name.append(":");
    if (part.folded) name.append("f");
    if (part.numeric) name.append("n");
  }
  return name;
}

std::size_t EntryKey::PartWidth(const KeyPart& part) noexcept {
  if (IsDate(part.column)) return 4;
  return FieldOf(part.column).capacity + (part.numeric ? 2 : 0);
}

std::size_t EntryKey::PartBytes(const KeyPart& part, const ListRecord& entry,
                                std::array<char, kLongestPart>& bytes) noexcept {
  if (IsDate(part.column)) {
    const auto stamp = static_cast<std::uint32_t>(entry.Stamp(DateOffsetOf(part.column)));
    const std::uint32_t ordered = stamp ^ 0x80000000U;  // negative moments first
    for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>(ordered >> (24 - 8 * i));
    return 4;
  }
  const std::string_view text = TextOf(entry, FieldOf(part.column));
  if (part.digits) return PhoneDigitsOf(text, bytes.data());
  if (part.numeric) return NumberBytes(text, bytes.data(), PartWidth(part));
  std::memcpy(bytes.data(), text.data(), text.size());
  if (part.folded) {
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = AsciiUpper(bytes[i]);
  }
  return text.size();
}

bool EntryKey::Keyless(const ListRecord& entry) const noexcept {
  std::array<char, kLongestPart> bytes;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  return std::any_of(parts_.begin(), parts_.end(), [&](const KeyPart& part) {
    return part.digits && PartBytes(part, entry, bytes) == 0;
  });
}

EntryKey::Prefix EntryKey::PrefixOf(const ListRecord& entry) const noexcept {
  return MakePrefix(entry, nullptr);
}

EntryKey::Prefix EntryKey::SpreadPrefixOf(const ListRecord& entry,
                                          std::uint64_t spread) const noexcept {
  return MakePrefix(entry, &spread);
}

EntryKey::Prefix EntryKey::MakePrefix(const ListRecord& entry,
                                      const std::uint64_t* spread) const noexcept {
  // Each part fills its whole width, zero bytes after its own: a shorter text is then
  // never after a longer one that begins with it, and the parts stay apart. A text that
  // holds a zero byte of its own looks there like a shorter one, and is not ordered by the
  // parts after it: the prefix ends with it, what follows all 0xFF, so that it comes after
  // every key of the shorter text, and its own order is the entries' to tell. The key is
  // whole in the prefix when every part fits and no text holds a zero byte of its own.
  // A part descending has its bytes and the zero bytes after them turned over (each byte
  // from 255), so that a longer text comes before a shorter that begins it; a text that
  // holds a zero byte of its own then has the parts after it all zero bytes, to come before
  // every key of the shorter text.
  if (parts_.size() == 1 && parts_[0].digits && !parts_[0].descending)
    return DigitsPrefix(entry, spread);
  constexpr std::size_t kPrefixBytes = 32;
  std::array<unsigned char, kPrefixBytes> prefix{};
  std::size_t filled = 0;
  bool whole = true;
  bool keyless = false;
  std::array<char, kLongestPart> bytes;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  std::size_t p = 0;
  for (; p < parts_.size(); ++p) {
    const KeyPart& part = parts_[p];
    if (filled == prefix.size()) {
      whole = false;
      break;
    }
    std::size_t count = PartBytes(part, entry, bytes);
    // Digits and moments hold no zero byte of their own (a moment's are its value's).
    const bool own_zero = !IsDate(part.column) && !part.digits && !part.numeric &&
                          std::memchr(bytes.data(), 0, count) != nullptr;
    if (part.digits && count == 0) {
      keyless = true;
      if (spread != nullptr && FitsPrefix()) {
        bytes[0] = 0;
        for (std::size_t i = 0; i < 8; ++i)
          bytes[1 + i] = static_cast<char>(*spread >> (56 - 8 * i));
        count = 9;
      }
    }
    const std::size_t taken = std::min(count, prefix.size() - filled);
    std::memcpy(prefix.data() + filled, bytes.data(), taken);
    const bool last = p + 1 == parts_.size();
    const std::size_t width = last ? count : PartWidth(part);
    whole = whole && filled + width <= prefix.size() && !own_zero;
    const std::size_t part_end = std::min(filled + std::max(count, PartWidth(part)), prefix.size());
    if (part.descending) {
      for (std::size_t i = filled; i < part_end; ++i)
        prefix[i] = static_cast<unsigned char>(~prefix[i]);
    }
    filled = std::min(filled + PartWidth(part), prefix.size());
    if (own_zero) {
      if (!last) {
        std::fill(prefix.begin() + static_cast<std::ptrdiff_t>(filled), prefix.end(),
                  part.descending ? 0x00 : 0xFF);
      }
      ++p;
      break;
    }
  }
  // Parts past the prefix still tell whether the entry has a key.
  for (; p < parts_.size() && !keyless; ++p) {
    keyless = parts_[p].digits && PartBytes(parts_[p], entry, bytes) == 0;
  }
  return Packed(prefix, whole, keyless);
}

EntryKey::Prefix EntryKey::Packed(const std::array<unsigned char, 32>& bytes, bool whole,
                                  bool keyless) noexcept {
  Prefix result;
  // Each word high byte first, so that the words' order is the bytes'.
  for (std::size_t w = 0; w < result.words.size(); ++w) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + 8 * w, 8);
    result.words[w] = std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
  }
  result.whole = whole;
  result.keyless = keyless;
  return result;
}

EntryKey::Prefix EntryKey::DigitsPrefix(const ListRecord& entry,
                                        const std::uint64_t* spread) noexcept {
  // The key of --unique and --diff by default, made for every entry: the digits straight
  // into the prefix, whole, as the parts' way makes them.
  std::array<unsigned char, 32> prefix{};
  char* const digits = reinterpret_cast<char*>(prefix.data());
  const std::size_t count = PhoneDigitsOf(TextOf(entry, kPhoneNumber), digits);
  if (count > 0) {
    // What the digits' making left after them (a digit moved down with the trunk's 1).
    prefix[count] = 0;
    return Packed(prefix, true, false);
  }
  // And of a text that dials nothing, the letters' digits.
  prefix.fill(0);
  if (spread != nullptr) {
    for (std::size_t i = 0; i < 8; ++i)
      prefix[1 + i] = static_cast<unsigned char>(*spread >> (56 - 8 * i));
  }
  return Packed(prefix, true, true);
}

// Goes by widths alone, the last part's included, so it is stricter than the test of a single
// entry in PrefixOf.
bool EntryKey::FitsPrefix() const noexcept {
  std::size_t width = 0;
  for (const KeyPart& part : parts_) width += PartWidth(part);
  return width <= sizeof(Prefix::words);
}

int EntryKey::Compare(const ListRecord& a, const ListRecord& b) const noexcept {
  for (const KeyPart& part : parts_) {
    int order = 0;
    if (IsDate(part.column)) {
      const Timestamp x = a.Stamp(DateOffsetOf(part.column));
      const Timestamp y = b.Stamp(DateOffsetOf(part.column));
      order = x == y ? 0 : (x < y ? -1 : 1);
    } else {
      std::string_view x = TextOf(a, FieldOf(part.column));
      std::string_view y = TextOf(b, FieldOf(part.column));
      std::array<char, kLongestPart> x_bytes;  // NOLINT(cppcoreguidelines-pro-type-member-init)
      std::array<char, kLongestPart> y_bytes;  // NOLINT(cppcoreguidelines-pro-type-member-init)
      if (part.digits || part.folded || part.numeric) {
        x = {x_bytes.data(), PartBytes(part, a, x_bytes)};
        y = {y_bytes.data(), PartBytes(part, b, y_bytes)};
      }
      order = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
      if (order == 0 && x.size() != y.size()) order = x.size() < y.size() ? -1 : 1;
    }
    if (order != 0) return part.descending ? -order : order;
  }
  return 0;
}

std::string EntryKey::Shown(const ListRecord& entry) const {
  std::string shown;
  std::array<char, kLongestPart> bytes{};
  std::array<char, kLongestPart * kLongestGlyph> utf8{};
  for (const KeyPart& part : parts_) {
    if (!shown.empty()) shown.append(" ");
    if (IsDate(part.column)) {
      std::array<char, kIsoDateSize> date{};
      PutIsoDate(date.data(), entry.Stamp(DateOffsetOf(part.column)));
      shown.append(date.data(), date.size());
      continue;
    }
    // The text as it stands, but for the digits the phone dials.
    char* end = utf8.data();
    std::string_view text = TextOf(entry, FieldOf(part.column));
    if (part.digits) text = {bytes.data(), PartBytes(part, entry, bytes)};
    for (const char c : text) end = PutGlyph(end, c);
    shown.append(utf8.data(), end);
  }
  return shown;
}

}  // namespace vorn
