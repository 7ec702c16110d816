#include "curate/sameness.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace vorn {

namespace {

// A text as a reader sees it: as its length byte gives it, without the blanks that end it,
// which look like the filler after it and which no import keeps (the write rule's length
// byte leaves them out).
std::string_view SeenText(const ListRecord& entry, CountedText field) noexcept {
  const std::string_view text = TextOf(entry, field);
  return text.substr(0, TrimmedLength(text));
}

// What a reader sees of an entry, as bytes: each text as SeenText gives it, after a byte of
// its length, then the two stamps. At most the entry's own size.
struct TextsOf {
  explicit TextsOf(const ListRecord& entry) noexcept {
    for (const CountedText field : kTextFields) {
      const std::string_view text = SeenText(entry, field);
      bytes[size++] = static_cast<char>(text.size());
      std::memcpy(bytes.data() + size, text.data(), text.size());
      size += text.size();
    }
    std::memcpy(bytes.data() + size, entry.bytes.data() + kFirstDateRecorded, 8);
    size += 8;
  }
  std::array<char, kEntrySize> bytes{};
  std::size_t size = 0;
};
static_assert(kTextFields.size() + kTextCapacity + 8 <= kEntrySize);

// Four words at a time, each into a hash of its own, so that the multiplications of one
// step do not wait on each other: an entry's hash costs a fraction of a comparison of it
// with another, and is taken of every entry a comparison of lists sorts. Each step is one
// to one in its hash (an xor, then a product with an odd number): entries that differ in
// the words of one hash alone never have the same.
std::uint64_t HashOf(const char* bytes, std::size_t size) noexcept {
  constexpr std::uint64_t k0 = 0x9E3779B97F4A7C15U;
  constexpr std::uint64_t k1 = 0xC2B2AE3D27D4EB4FU;
  constexpr std::uint64_t k2 = 0x165667B19E3779F9U;
  constexpr std::uint64_t k3 = 0xD6E8FEB86659FD93U;
  const auto word = [bytes](std::size_t at) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
  };
  std::uint64_t a = 0x243F6A8885A308D3U ^ size;
  std::uint64_t b = 0x13198A2E03707344U;
  std::uint64_t c = 0xA4093822299F31D0U;
  std::uint64_t d = 0x082EFA98EC4E6C89U;
  std::size_t at = 0;
  for (; at + 32 <= size; at += 32) {
    a = (a ^ word(at)) * k0;
    b = (b ^ word(at + 8)) * k1;
    c = (c ^ word(at + 16)) * k2;
    d = (d ^ word(at + 24)) * k3;
  }
  for (; at + 8 <= size; at += 8) a = (a ^ word(at)) * k1;
  std::uint64_t rest = 0;
  std::memcpy(&rest, bytes + at, size - at);
  b = (b ^ rest) * k0;
  std::uint64_t hash = (a ^ (b >> 29)) * k2;
  hash = (hash ^ b ^ (c >> 31)) * k3;
  hash = (hash ^ c ^ (d >> 27)) * k0;
  hash ^= d;
  return hash ^ (hash >> 32);
}

}  // namespace

std::string_view ComparedOf(const ListRecord& entry, std::size_t column,
                            Sameness sameness) noexcept {
  const auto which = static_cast<Column>(column);
  if (IsDate(which)) return {entry.bytes.data() + DateOffsetOf(which), 4};
  const CountedText field = FieldOf(which);
  if (sameness == Sameness::kTexts) return SeenText(entry, field);
  return {entry.bytes.data() + field.offset, 1 + field.capacity};
}

ChangedColumns ChangedBetween(const ListRecord& before, const ListRecord& after,
                              Sameness sameness) noexcept {
  ChangedColumns changed;
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    changed[i] = ComparedOf(before, i, sameness) != ComparedOf(after, i, sameness);
  }
  return changed;
}

int CompareContent(const ListRecord& a, const ListRecord& b, Sameness sameness) noexcept {
  if (sameness == Sameness::kBytes) return std::memcmp(a.bytes.data(), b.bytes.data(), kEntrySize);
  const TextsOf x(a);
  const TextsOf y(b);
  const int order = std::memcmp(x.bytes.data(), y.bytes.data(), std::min(x.size, y.size));
  if (order != 0 || x.size == y.size) return order;
  return x.size < y.size ? -1 : 1;
}

std::uint64_t ContentHash(const ListRecord& entry, Sameness sameness) noexcept {
  std::uint64_t hash = 0;
  if (sameness == Sameness::kBytes) {
    hash = HashOf(entry.bytes.data(), kEntrySize);
  } else {
    const TextsOf texts(entry);
    hash = HashOf(texts.bytes.data(), texts.size);
  }
  return hash != 0 ? hash : 1;
}

}  // namespace vorn
