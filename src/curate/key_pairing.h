#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "curate/key_leftovers.h"
#include "curate/list_differences.h"
#include "curate/pairing_windows.h"
#include "curate/sameness.h"
#include "curate/sorted_entry.h"

namespace vorn {

// A side of one key, as KeyPairing::Pair reads it: the entries of the key on one side of a
// comparison, in the order an EntryOrder by their sameness gives them: by ContentHash
// (their tie), then CompareContent, then place. Every entry of the key, or all but some
// that are the same as entries of the other side (they pair only with each other, and
// leave the rest as it is). It has
//   const SortedEntry* Head();  // the next entry of the key, nullptr after the last;
//                               // valid until Advance
//   std::uint64_t HeadTie();    // its tie
//   void Advance();
//
// How the entries of one key in two lists are matched, by every path of the comparison:
//  1. an entry the same (Sameness) as one of the other list is the same, each with one,
//     the first of each list with the first of the other, and so on;
//  2. of the rest, the pair of an entry of each list with the most columns alike is one
//     entry changed, then the pair with the most of what is left, and so on (of pairs alike
//     as much, the one of the earlier old entry, then of the earlier new one, first);
//  3. what is left then is removed, or added.
// So the same entries in another order are the same, and of A, B, C against C, A and B are
// removed. An entry without a key (EntryKey::Keyless) is the same only as one alike: the
// rest of such entries is removed or added, never changed.
//
// The first step is the walk of the two sides, whatever their size. The rest of each side
// is kept aside (KeyLeftovers) and read back in the order of places for the second step,
// which looks at windows of PairingWindows::kWindow entries of each side at a time: a key
// of no more than that left a side is paired all at once, a larger one in turns, each entry
// with those near it in its list. Memory stays bounded however many entries a key has.
class KeyPairing {
 public:
  static constexpr std::size_t kWindow = PairingWindows::kWindow;

  KeyPairing(Sameness sameness, ListDifferences& differences, DiffCounts& counts)
      : sameness_(sameness), differences_(differences), counts_(counts) {}

  // Matches every entry of both sides of one key (`keyless`: of entries without one).
  // `paired_before`: entries of the key the same in both lists were paired already, and
  // are not among the sides' (HeldList), though they count among the key's.
  template <typename Side>
  void Pair(Side& old_side, Side& new_side, bool keyless, bool paired_before = false) {
    Begin(keyless, paired_before);
    for (;;) {
      const SortedEntry* const old_entry = old_side.Head();
      const SortedEntry* const new_entry = new_side.Head();
      if (old_entry == nullptr && new_entry == nullptr) break;
      // Both sides in the order of what they hold: entries the same meet here.
      int order = 0;
      if (old_entry == nullptr) {
        order = 1;
      } else if (new_entry == nullptr) {
        order = -1;
      } else if (const std::uint64_t old_tie = old_side.HeadTie(), new_tie = new_side.HeadTie();
                 old_tie != new_tie) {
        order = old_tie < new_tie ? -1 : 1;
      } else {
        order = CompareContent(old_entry->entry, new_entry->entry, sameness_);
      }
      if (order == 0) {
        Same();
        old_side.Advance();
        new_side.Advance();
      } else if (order < 0) {
        left_[0].Add(*old_entry);
        old_side.Advance();
      } else {
        left_[1].Add(*new_entry);
        new_side.Advance();
      }
    }
    End();
  }

 private:
  // What the second step tells, counted, and given on to the differences.
  class Counting final : public ListDifferences {
   public:
    explicit Counting(KeyPairing& pairing) : pairing_(pairing) {}
    void Removed(const SortedEntry& old_entry, bool keyless) override;
    void Added(const SortedEntry& new_entry, bool keyless) override;
    void Changed(const SortedEntry& old_entry, const SortedEntry& new_entry,
                 ChangedColumns columns) override;

   private:
    KeyPairing& pairing_;
  };

  void Begin(bool keyless, bool paired_before) noexcept;
  void Same() noexcept;
  // The entries left of both sides paired (or, of no key, told), and the key counted.
  void End();

  Sameness sameness_;
  ListDifferences& differences_;
  DiffCounts& counts_;
  // Of the key being paired: whether any of it differs, whether it is none, how many of
  // its entries are the same each side (one at least where some were paired before),
  // what is left of each side.
  bool differed_ = false;
  bool keyless_ = false;
  std::uint64_t same_ = 0;
  std::array<KeyLeftovers, 2> left_;
  // Made for the first key with more than one entry left on a side: most keys have none.
  std::unique_ptr<PairingWindows> windows_;
};

// A side of a key of entries held in memory: each entry's tie is made, and they are put in the
// order KeySide asks for.
class HeldKeySide {
 public:
  HeldKeySide(std::vector<SortedEntry>& entries, Sameness sameness);
  const SortedEntry* Head() const noexcept {
    return next_ < order_.size() ? &entries_[order_[next_].index] : nullptr;
  }
  std::uint64_t HeadTie() const noexcept { return order_[next_].tie; }
  void Advance() noexcept { ++next_; }

 private:
  struct Item {
    std::uint64_t tie;
    std::size_t index;
  };
  std::vector<SortedEntry>& entries_;
  std::vector<Item> order_;
  std::size_t next_ = 0;
};

}  // namespace vorn
