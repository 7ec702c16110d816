#pragma once

// The benchmark's entries and raw lines: plausible fields drawn from a seed, the same bytes
// for the same seed whatever the compiler.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn_bench {

inline constexpr std::size_t kEntry = 173;

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }

 private:
  std::uint64_t state_;
};

// An entry of random fields: phone numbers may repeat, most areas are padded with blanks and
// some with zero bytes, as some old editors left them.
void AppendEntry(std::string& out, Random& random);

// The six raw lines of an entry: some padded to their field, some longer than it (the import
// cuts them), the rest shorter, as typed by hand.
void AppendRawGroup(std::string& out, Random& random);

// Entry `index` of a list of distinct keys, drawn from `seed` and `index` alone, so that any
// order of the indices makes the same entries. Its phone number and its system name both
// grow with the index (the phone's digits and the name's bytes alike), so that the list of
// indices in their order is sorted by either; both stay distinct up to 200 million entries.
void AppendDistinctEntry(std::string& out, std::uint64_t seed, std::uint64_t index);

// A person's name, as sysops and "added by" are drawn.
std::string_view APerson(Random& random);

// A text as an entry stores it: its length byte, then its area of `width` bytes, the text
// cut to it and the rest `filler`.
void AppendCounted(std::string& out, std::string_view text, std::size_t width, char filler);

// The entry's sysop (of the kEntry bytes at `entry`) made another person than the one it has.
void ChangeSysop(char* entry, Random& random);

}  // namespace vorn_bench
