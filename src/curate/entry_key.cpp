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
    const std::string_view name = names.substr(0, comma);
    if (NamedAs(name, kDigitsName)) {
      key.parts_.push_back({Column::kPhone, true});
    } else if (const std::optional<Column> column = ColumnNamed(name)) {
      key.parts_.push_back({*column, false});
    } else {
      return std::nullopt;
    }
    if (comma == names.size()) return key;
    names.remove_prefix(comma + 1);
  }
}

std::string EntryKey::name() const {
  std::string name;
  for (const KeyPart& part : parts_) {
    if (!name.empty()) name.append(",");
    name.append(part.digits ? kDigitsName : NameOf(part.column));
  }
  return name;
}

std::size_t EntryKey::PartWidth(const KeyPart& part) noexcept {
  return IsDate(part.column) ? 4 : FieldOf(part.column).capacity;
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
  std::memcpy(bytes.data(), text.data(), text.size());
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
  if (parts_.size() == 1 && parts_[0].digits) return DigitsPrefix(entry, spread);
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
    const bool own_zero =
        !IsDate(part.column) && !part.digits && std::memchr(bytes.data(), 0, count) != nullptr;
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
    filled = std::min(filled + PartWidth(part), prefix.size());
    if (own_zero) {
      if (!last)
        std::fill(prefix.begin() + static_cast<std::ptrdiff_t>(filled), prefix.end(), 0xFF);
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

bool EntryKey::FitsPrefix() const noexcept {
  std::size_t width = 0;
  for (const KeyPart& part : parts_) width += PartWidth(part);
  return width <= sizeof(Prefix::words);
}

int EntryKey::Compare(const ListRecord& a, const ListRecord& b) const noexcept {
  for (const KeyPart& part : parts_) {
    if (IsDate(part.column)) {
      const Timestamp x = a.Stamp(DateOffsetOf(part.column));
      const Timestamp y = b.Stamp(DateOffsetOf(part.column));
      if (x != y) return x < y ? -1 : 1;
      continue;
    }
    std::string_view x = TextOf(a, FieldOf(part.column));
    std::string_view y = TextOf(b, FieldOf(part.column));
    std::array<char, kLongestPart> x_digits;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::array<char, kLongestPart> y_digits;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    if (part.digits) {
      x = {x_digits.data(), PartBytes(part, a, x_digits)};
      y = {y_digits.data(), PartBytes(part, b, y_digits)};
    }
    const int order = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
    if (order != 0) return order;
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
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
    char* end = utf8.data();
    const std::size_t count = PartBytes(part, entry, bytes);
    for (std::size_t i = 0; i < count; ++i) end = PutGlyph(end, bytes[i]);
    shown.append(utf8.data(), end);
  }
  return shown;
}

}  // namespace vorn
