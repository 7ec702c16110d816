#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listfile/list_record.h"
#include "text/columns.h"

namespace vorn {

// What entries are matched and ordered by: one or more parts, each a column's value as the
// entry stores it (a text as its length byte gives it, compared byte by byte, a shorter one
// first; a date as the moment it is), or the number the phone dials (phone_digits.h), so
// that 1-372-555-5423 and (372) 555 5423 are the same number.
//
// A part may be ordered from the greatest down (descending), and a text's compared with its
// ASCII letters folded to capitals (folded: "alpha" and "ALPHA" are one key) or as the number
// it begins with (numeric, as sort -n reads one: blanks, a minus, digits and a decimal point;
// "2400" after "300", a text with none as 0).
//
// An entry whose phone dials no number has no key of phone_digits, nor of any key of which
// it is a part: it is ordered as an empty key would be (first, or descending last), and is
// the same as no other entry, as NULLs of an SQL UNIQUE column are.
struct KeyPart {
  Column column = Column::kPhone;
  bool digits = false;  // the number the phone dials
  bool descending = false;
  bool folded = false;
  bool numeric = false;
};

class EntryKey {
 public:
  // The key of doubles when none is named: the number the phone dials.
  static EntryKey PhoneDigits();
  // A key of no parts: every entry is the same, and a sort keeps them in their places.
  static EntryKey None() { return {}; }
  // "system", "phone_digits", "last_edited,system": column names (as the text formats name
  // them, of either case) and phone_digits, parted by commas, each with "-" before it for
  // descending and after it ":" and letters as sort(1)'s per key: f folded, n numeric, r
  // descending ("-last_edited", "speed:nr", "system:f"); nothing for any other text, nor
  // for f or n of a date or of phone_digits.
  static std::optional<EntryKey> Named(std::string_view names);

  // How the key is named, for messages.
  std::string name() const;

  // Whether the entry has no key: a part of phone_digits whose phone dials no number.
  bool Keyless(const ListRecord& entry) const noexcept;

  // The start of an entry's key as bytes whose order is the key's: entries whose prefixes
  // differ are ordered by them, and only entries of the same prefix need Compare.
  // `whole` when the prefix holds the whole key: two whole prefixes that are equal are of
  // equal keys, and no entry need be looked at again.
  // `keyless` when the entry has no key: whole or not, its prefix is then equal to no other
  // entry's as a key (see Keyless).
  struct Prefix {
    std::array<std::uint64_t, 4> words{};
    bool whole = false;
    bool keyless = false;
    // Word by word in line: these are the comparisons of every step of a sort.
    bool operator<(const Prefix& other) const noexcept {
      for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] != other.words[i]) return words[i] < other.words[i];
      }
      return false;
    }
    bool operator>(const Prefix& other) const noexcept { return other < *this; }
    bool operator==(const Prefix& other) const noexcept {
      return ((words[0] ^ other.words[0]) | (words[1] ^ other.words[1]) |
              (words[2] ^ other.words[2]) | (words[3] ^ other.words[3])) == 0;
    }
  };
  Prefix PrefixOf(const ListRecord& entry) const noexcept;
  // The same, but for an entry without a key, which holds in place of its phone's digits a
  // zero byte and the eight of `spread`: entries without a key, which are the same only as
  // entries alike, then lie apart by what they hold, rather than all together at the start
  // of the order (for a key that fits a prefix; one that does not is ordered as PrefixOf).
  Prefix SpreadPrefixOf(const ListRecord& entry, std::uint64_t spread) const noexcept;
  // Whether the key of every entry fits a prefix: its prefix is then whole unless a text of
  // it holds a zero byte of its own, and two keys of one prefix, one whole and one not,
  // are never equal.
  bool FitsPrefix() const noexcept;

  // The order of two entries by the key: negative, zero or positive.
  int Compare(const ListRecord& a, const ListRecord& b) const noexcept;

  // The value of the key of an entry, for a message: its parts parted by blanks (for an
  // entry without a key, the digits of a part that has them, none of the part without).
  std::string Shown(const ListRecord& entry) const;

 private:
  // The bytes of part `part` of an entry's key in the order-keeping form PrefixOf reads,
  // ascending: a text (folded, or its number as NumberBytes makes it), the digits the phone
  // dials, or a date's stamp with its sign bit flipped, high byte first.
  // Gives how many were written (at most kLongestPart).
  static constexpr std::size_t kLongestPart = 38;
  static std::size_t PartBytes(const KeyPart& part, const ListRecord& entry,
                               std::array<char, kLongestPart>& bytes) noexcept;
  // The width of a part in the prefix: a text's capacity, four bytes for a date.
  static std::size_t PartWidth(const KeyPart& part) noexcept;
  Prefix MakePrefix(const ListRecord& entry, const std::uint64_t* spread) const noexcept;
  // The prefix of the key of phone_digits alone.
  static Prefix DigitsPrefix(const ListRecord& entry, const std::uint64_t* spread) noexcept;
  // Prefix bytes as the words that order them.
  static Prefix Packed(const std::array<unsigned char, 32>& bytes, bool whole,
                       bool keyless) noexcept;

  std::vector<KeyPart> parts_;
};

}  // namespace vorn
