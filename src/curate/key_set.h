#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "curate/entry_key.h"

namespace vorn {

// The keys seen so far, each with one place, held in memory while they fit: what finds
// doubles as the entries come, with no sort, where the keys of a job are few against its
// entries (many copies of one list, a dump's usual case). A key is its whole prefix (one
// that is not whole is not held: its entries tell it, which this does not look at). A
// table of slots, found by a hash of the prefix, at most half of them taken; twice as many
// each time that is passed, so that a few keys lie in the processor's cache.
class KeySet {
 public:
  // Holds at most what takes `memory`.
  explicit KeySet(std::size_t memory);

  // Where `prefix` is held: its place is looked at or changed there.
  struct Slot {
    std::array<std::uint64_t, 4> words;
    std::uint64_t place;
  };
  // The slot of a prefix held, or nullptr.
  Slot* Find(const EntryKey::Prefix& prefix) noexcept {
    for (std::size_t at = Start(prefix.words);; at = (at + 1) & mask_) {
      Slot& slot = slots_[at];
      if (slot.place == kEmpty) return nullptr;
      if (Same(slot.words, prefix.words)) return &slot;
    }
  }
  // Holds `prefix` (not held) with `place`; false, and nothing held, when that would pass
  // the memory.
  bool Insert(const EntryKey::Prefix& prefix, std::uint64_t place) {
    if (held_ == (mask_ + 1) / 2) {
      if (mask_ + 1 == most_slots_) return false;
      Grow();
    }
    Put({prefix.words, place});
    ++held_;
    return true;
  }
  std::size_t size() const noexcept { return held_; }

  // Each prefix held with its place, in no order.
  template <typename Each>
  void ForEach(const Each& each) const {
    for (std::size_t at = 0; at <= mask_; ++at) {
      const Slot& slot = slots_[at];
      if (slot.place == kEmpty) continue;
      EntryKey::Prefix prefix;
      prefix.words = slot.words;
      prefix.whole = true;
      each(prefix, slot.place);
    }
  }

 private:
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

  using Words = std::array<std::uint64_t, 4>;
  // The slots a table starts with.
  static constexpr std::size_t kFewestSlots = 1024;

  static bool Same(const Words& a, const Words& b) noexcept {
    return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3])) == 0;
  }
  std::size_t Start(const Words& words) const noexcept {
    // The words' bytes are a key's text, digits or dates, high byte first: each word by a
    // product of its own (side by side, none waiting on another), the high bits folded
    // down, so that keys alike but for a byte lie apart.
    const std::uint64_t hash = (words[0] * 0x9E3779B97F4A7C15U) ^ (words[1] * 0xC2B2AE3D27D4EB4FU) ^
                               (words[2] * 0x165667B19E3779F9U) ^ (words[3] * 0xD6E8FEB86659FD93U);
    return static_cast<std::size_t>(hash ^ (hash >> 29) ^ (hash >> 47)) & mask_;
  }
  void Put(const Slot& slot) noexcept {
    std::size_t at = Start(slot.words);
    while (slots_[at].place != kEmpty) at = (at + 1) & mask_;
    slots_[at] = slot;
  }
  // The table made twice as large, every key put again.
  void Grow();
  void MakeSlots(std::size_t count);

  std::size_t most_slots_;  // what the memory holds
  std::size_t mask_ = 0;
  std::size_t held_ = 0;
  std::unique_ptr<Slot[]> slots_;
};

}  // namespace vorn
