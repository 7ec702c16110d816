#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "curate/list_differences.h"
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
// The second step looks at kWindow entries of each side at most (the rest of a key, past
// the entries that are the same, is seldom more than a few): a side that fills its window
// is paired with what the other holds, and what of the full side is left unpaired is told
// removed or added; the other side's rest waits for more of its key (of entries without a
// key, a full window is told whole). Memory stays bounded however many entries a key has.
class KeyPairing {
  struct Window {
    std::vector<SortedEntry> entries;
    std::vector<bool> paired;
    std::vector<std::size_t> order;  // of the entries, by their places
  };

 public:
  static constexpr std::size_t kWindow = 128;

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
        Left(*old_entry, old_window_);
        old_side.Advance();
      } else {
        Left(*new_entry, new_window_);
        new_side.Advance();
      }
    }
    End();
  }

 private:
  void Begin(bool keyless, bool paired_before) noexcept;
  void Same() noexcept;
  // An entry no entry of the other side is the same as, kept in its side's window to pair
  // by its columns (or, of no key, to be told).
  void Left(const SortedEntry& entry, Window& window);
  void End();
  // Pairs what the windows hold; tells what the full ones (both at the end of a key) leave.
  void PairWindows(bool old_full, bool new_full);
  void Removed(const SortedEntry& entry);
  void Added(const SortedEntry& entry);

  Sameness sameness_;
  ListDifferences& differences_;
  DiffCounts& counts_;
  // Of the key being paired: whether any of it differs, whether it is none, its entries.
  bool differed_ = false;
  bool keyless_ = false;
  std::uint64_t old_count_ = 0;
  std::uint64_t new_count_ = 0;
  Window old_window_;
  Window new_window_;
  // What a pairing of the windows works with, kept from key to key.
  std::vector<unsigned char> alike_;
  std::vector<std::pair<std::size_t, std::size_t>> pairs_;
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
