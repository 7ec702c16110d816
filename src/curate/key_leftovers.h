#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "curate/external_sort.h"
#include "curate/sorted_entry.h"

namespace vorn {

// The entries of one side of one key that no entry of the other side is the same as, as a
// comparison finds them (in the order of what they hold), read back in the order of their
// places, so that they pair with the entries near them: held while they are few, and past
// kMostHeld sorted by place in bounded memory (an ExternalSorter of a key of no parts).
class KeyLeftovers {
 public:
  // Entries held before they are sorted: as many as PlacePairing holds of a key a side, so
  // that what it fetched is never sorted again.
  static constexpr std::size_t kMostHeld = 2048;

  KeyLeftovers() = default;
  ~KeyLeftovers();
  KeyLeftovers(const KeyLeftovers&) = delete;
  KeyLeftovers& operator=(const KeyLeftovers&) = delete;

  void Add(const SortedEntry& entry) {
    ++count_;
    if (sorted_) {
      Sort(entry);
      return;
    }
    held_.push_back(entry);
    if (held_.size() > kMostHeld) Spill();
  }
  std::uint64_t size() const noexcept { return count_; }
  // While none was read: the first of them, when they are held (one at least).
  const SortedEntry& front() const noexcept { return held_.front(); }

  // After the last Add of a key: from here they are read in the order of their places.
  void Seal();
  // The next in the order of places; nullptr after the last. Valid until the next call.
  const SortedEntry* Next();
  bool ended() const noexcept { return taken_ == count_; }

  // Empty again, for the next key.
  void Clear();

 private:
  // The held entries given to a sort, and the next given to it.
  void Spill();
  void Sort(const SortedEntry& entry);

  std::vector<SortedEntry> held_;
  // Of the held entries, each one's place and index, in the order of places.
  std::vector<std::pair<std::uint64_t, std::size_t>> order_;
  std::unique_ptr<ExternalSorter> sorted_;
  std::uint64_t count_ = 0;
  std::uint64_t taken_ = 0;
  std::size_t next_ = 0;  // of `order_`
};

}  // namespace vorn
