#include "curate/entry_key.h"

#include <algorithm>
#include <cstring>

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
  if (!part.digits) {
    std::memcpy(bytes.data(), text.data(), text.size());
    return text.size();
  }
  std::size_t count = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') bytes[count++] = c;
  }
  return count;
}

EntryKey::Prefix EntryKey::PrefixOf(const ListRecord& entry) const noexcept {
  // Each part fills its whole width, zero bytes after its own: a shorter text is then
  // never after a longer one that begins with it, and the parts stay apart.
  std::array<unsigned char, 16> prefix{};
  std::size_t filled = 0;
  std::array<char, kLongestPart> bytes{};
  for (const KeyPart& part : parts_) {
    if (filled == prefix.size()) break;
    const std::size_t count = PartBytes(part, entry, bytes);
    const std::size_t taken = std::min(count, prefix.size() - filled);
    std::memcpy(prefix.data() + filled, bytes.data(), taken);
    filled = std::min(filled + PartWidth(part), prefix.size());
  }
  Prefix result;
  for (std::size_t i = 0; i < 8; ++i) {
    result.high = result.high << 8 | prefix[i];
    result.low = result.low << 8 | prefix[8 + i];
  }
  return result;
}

int EntryKey::Compare(const ListRecord& a, const ListRecord& b) const noexcept {
  std::array<char, kLongestPart> a_bytes{};
  std::array<char, kLongestPart> b_bytes{};
  for (const KeyPart& part : parts_) {
    const std::size_t a_count = PartBytes(part, a, a_bytes);
    const std::size_t b_count = PartBytes(part, b, b_bytes);
    const int order = std::memcmp(a_bytes.data(), b_bytes.data(), std::min(a_count, b_count));
    if (order != 0) return order;
    if (a_count != b_count) return a_count < b_count ? -1 : 1;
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
