#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "curate/entry_order.h"
#include "curate/sameness.h"
#include "listfile/list_record.h"
#include "platform/large_memory.h"

namespace vorn {

// The old list of a comparison held in memory, where it fits, each entry found by a hash
// of what it holds (ContentHash): an entry of the new list the same as one held (by its
// Sameness, and of the same key) is paired with it as it comes, with no sort: with the
// first held alike not yet paired, as KeyPairing pairs entries the same, the first of each
// list with the first of the other. Only what is left of either list is then sorted and
// paired by KeyPairing: a list against itself in any order sorts nothing.
//
// Entries paired never reach the report; KeyPairing still counts them among the entries
// of their key (a key that differs and stands more than once), and asks PairedBefore.
class HeldList {
 public:
  // An entry held: with its link to the next of its hash (or of another whose hash has the
  // same slot and high half), and whether it is paired, where one look at memory finds all.
  struct Held {
    ListRecord entry;
    bool paired;
    std::uint32_t next;
  };
  // Bytes an entry takes held: the entry and its links, its hash, and two slots of the
  // table.
  static constexpr std::size_t kBytesAnEntry = sizeof(Held) + 8 + 2 * sizeof(std::uint64_t);

  // Room for `capacity` entries; `order`'s key and sameness tell which entries are the
  // same.
  HeldList(std::size_t capacity, const EntryOrder& order);
  HeldList(const HeldList&) = delete;
  HeldList& operator=(const HeldList&) = delete;

  // An old entry, in the order read; false when there is no room for it (nothing held).
  bool Add(const ListRecord& entry) {
    if (count_ == capacity_) return false;
    new (&held_[count_++]) Held{entry, false, kNone};
    return true;
  }
  std::size_t size() const noexcept { return count_; }

  // After the old list's last entry: the hashes taken (on threads) and their table made.
  void Seal();

  // New entries, in the order read: each paired with the first held the same and not yet
  // paired, or else given to `left(i)`, in the order they came.
  template <typename Left>
  void Pair(const ListRecord* entries, std::size_t count, const Left& left) {
    for (std::size_t first = 0; first < count; first += kLookedAtOnce) {
      const std::size_t last = std::min(count, first + kLookedAtOnce);
      // The slots, then the entries they lead to, asked of memory before they are looked
      // at: a list of many entries is one wait a batch rather than a wait an entry.
      std::uint64_t hashes[kLookedAtOnce];
      for (std::size_t i = first; i < last; ++i) {
        hashes[i - first] = ContentHash(entries[i], sameness_);
        __builtin_prefetch(&slots_[SlotOf(hashes[i - first])]);
      }
      std::uint32_t heads[kLookedAtOnce];
      for (std::size_t i = first; i < last; ++i) {
        heads[i - first] = Head(hashes[i - first]);
        if (heads[i - first] == kNone) continue;
        const auto* const bytes = reinterpret_cast<const char*>(&held_[heads[i - first]]);
        for (std::size_t line = 0; line < sizeof(Held); line += 64)
          __builtin_prefetch(bytes + line);
      }
      for (std::size_t i = first; i < last; ++i) {
        if (!PairWith(heads[i - first], entries[i])) left(i);
      }
    }
  }
  std::uint64_t paired() const noexcept { return paired_count_; }

  // The entries held and not paired, in their order, each with its place: `each(entry,
  // place)`.
  template <typename Each>
  void ForEachUnpaired(const Each& each) const {
    for (std::size_t i = 0; i < count_; ++i) {
      if (!held_[i].paired) each(held_[i].entry, static_cast<std::uint64_t>(i));
    }
  }

  // Whether keys have entries paired, asked in the order of the key: after the last Pair.
  class PairedBefore {
   public:
    explicit PairedBefore(const HeldList& held);
    // Whether an entry of the key of `entry` (whose prefix, as the order gives it, is
    // `prefix`) was paired; keys asked of in ascending order, each once at most.
    bool Any(const EntryKey::Prefix& prefix, const ListRecord& entry);

   private:
    struct Paired {
      EntryKey::Prefix prefix;
      std::uint32_t index;
    };
    const HeldList& held_;
    std::vector<Paired> paired_;  // by key
    std::size_t next_ = 0;
  };

 private:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  static constexpr std::size_t kLookedAtOnce = 32;
  // The entries hashed at Seal on one thread at least, and the threads at most.
  static constexpr std::size_t kHashedAPart = std::size_t{32} * 1024;
  static constexpr std::size_t kHashingParts = 4;

  // A slot of the table: the high half of a hash, the first entry held of that hash not
  // known to be paired.
  struct Slot {
    std::uint32_t hash_high;
    std::uint32_t head;
  };

  std::size_t SlotOf(std::uint64_t hash) const noexcept {
    return static_cast<std::size_t>(hash) & mask_;
  }
  // The first entry held of `hash` (or of hashes of its slot and high half), or kNone: its
  // chain holds every entry held of that hash, and what they hold tells which is alike.
  std::uint32_t Head(std::uint64_t hash) const noexcept {
    const auto high = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t at = SlotOf(hash);; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.head == kNone || slot.hash_high == high) return slot.head;
    }
  }
  // Pairs `entry` with the first held of its hash's chain from `head` on that is the same
  // and not yet paired.
  bool PairWith(std::uint32_t head, const ListRecord& entry);

  const EntryOrder& order_;
  const EntryKey& key_;
  Sameness sameness_;
  std::size_t capacity_;
  // The entries, made one by one, and the table, made at Seal: in memory made ready while
  // the list is read (LargeMemory).
  LargeMemory memory_;
  Held* held_;
  std::size_t count_ = 0;
  std::uint64_t paired_count_ = 0;
  std::size_t mask_;
  LargeMemory slot_memory_;
  Slot* slots_;
};

}  // namespace vorn
