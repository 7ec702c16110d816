#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "curate/entry_key.h"
#include "curate/sameness.h"
#include "listfile/list_record.h"

namespace vorn {

// The order a sort gives entries: by a key; for the comparison of two lists, then by what
// the entries hold, so that of one key the entries that are the same (by their bytes, or
// their texts) come together whatever their places; then by their places: the sort is
// stable. What an entry holds is ordered by a hash of it first, held beside the entry's
// prefix, so that entries of one key are ordered without a look at them; it is taken only
// of entries of one key. For the doubles of --keep=newest or oldest, the entries of one key
// are ordered instead by when they were last edited, the one kept first, before their
// places: the tie is then that moment made an order.
enum class ByEdit : std::uint8_t { kNewestFirst, kOldestFirst };

class EntryOrder {
 public:
  explicit EntryOrder(EntryKey key) : key_(std::move(key)) {}
  EntryOrder(EntryKey key, Sameness sameness) : key_(std::move(key)), sameness_(sameness) {}
  EntryOrder(EntryKey key, ByEdit by_edit) : key_(std::move(key)), by_edit_(by_edit) {}

  const EntryKey& key() const noexcept { return key_; }
  // By what the entries hold, after the key: for a comparison of lists.
  const std::optional<Sameness>& sameness() const noexcept { return sameness_; }
  // Whether entries of one key are ordered by their ties before their places.
  bool tied() const noexcept { return sameness_.has_value() || by_edit_.has_value(); }

  // The start of an entry's key as the order has it: EntryKey::PrefixOf, but for a
  // comparison an entry without a key spread by the hash of what it holds.
  EntryKey::Prefix PrefixOf(const ListRecord& entry) const noexcept {
    EntryKey::Prefix prefix = key_.PrefixOf(entry);
    if (sameness_ && prefix.keyless) prefix = key_.SpreadPrefixOf(entry, TieOf(entry));
    return prefix;
  }
  // What orders entries of one key before their places, for a comparison: a hash of what
  // the entry holds (ContentHash); by edit, the moment of the last edit, the newest or the
  // oldest least. Never 0. It is taken only of entries whose keys are equal: those who keep
  // one keep 0 until it is needed.
  std::uint64_t TieOf(const ListRecord& entry) const noexcept {
    if (by_edit_) {
      // The moment's bits with the sign flipped order as the moments do.
      const std::uint64_t moment =
          static_cast<std::uint32_t>(entry.Stamp(kLastDateEdited)) ^ 0x80000000U;
      return 1 + (*by_edit_ == ByEdit::kOldestFirst ? moment : 0xFFFFFFFFU - moment);
    }
    return ContentHash(entry, *sameness_);
  }

  // Whether the entry of `a_prefix` and `a_place` comes before the one of `b_...` by the
  // key alone, then the places; `entries()` gives the two entries, {&a, &b}, looked at only
  // where the prefixes cannot tell.
  template <typename Entries>
  bool KeyBefore(const EntryKey::Prefix& a_prefix, std::uint64_t a_place,
                 const EntryKey::Prefix& b_prefix, std::uint64_t b_place,
                 const Entries& entries) const {
    const int order = KeyOrder(a_prefix, b_prefix, entries);
    return order != 0 ? order < 0 : a_place < b_place;
  }
  // The same in the whole order: the key, then (for a comparison) what the entries hold,
  // then the places. A tie of 0 is taken here, where it is needed, and kept.
  template <typename Entries>
  bool Before(const EntryKey::Prefix& a_prefix, std::uint64_t& a_tie, std::uint64_t a_place,
              const EntryKey::Prefix& b_prefix, std::uint64_t& b_tie, std::uint64_t b_place,
              const Entries& entries) const {
    const int order = KeyOrder(a_prefix, b_prefix, entries);
    if (order != 0) return order < 0;
    if (tied()) {
      const std::pair<const ListRecord*, const ListRecord*> both = entries();
      if (a_tie == 0) a_tie = TieOf(*both.first);
      if (b_tie == 0) b_tie = TieOf(*both.second);
      if (a_tie != b_tie) return a_tie < b_tie;
      if (sameness_) {
        const int content = CompareContent(*both.first, *both.second, *sameness_);
        if (content != 0) return content < 0;
      }
    }
    return a_place < b_place;
  }

 private:
  template <typename Entries>
  int KeyOrder(const EntryKey::Prefix& a_prefix, const EntryKey::Prefix& b_prefix,
               const Entries& entries) const {
    if (!(a_prefix == b_prefix)) return a_prefix < b_prefix ? -1 : 1;
    if (a_prefix.whole && b_prefix.whole) return 0;
    const std::pair<const ListRecord*, const ListRecord*> both = entries();
    return key_.Compare(*both.first, *both.second);
  }

  EntryKey key_;
  std::optional<Sameness> sameness_;
  std::optional<ByEdit> by_edit_;
};

}  // namespace vorn
