#pragma once

#include <cstdint>

#include "curate/sameness.h"
#include "curate/sorted_entry.h"

namespace vorn {

// What a comparison of two lists finds, told in the order of the key. An entry removed or
// added may be `keyless` (EntryKey::Keyless): it has no key, and pairs with none but one
// alike; an entry changed has a key.
class ListDifferences {
 public:
  virtual ~ListDifferences() = default;
  virtual void Removed(const SortedEntry& old_entry, bool keyless) = 0;
  virtual void Added(const SortedEntry& new_entry, bool keyless) = 0;
  virtual void Changed(const SortedEntry& old_entry, const SortedEntry& new_entry,
                       ChangedColumns columns) = 0;
};

struct DiffCounts {
  std::uint64_t removed = 0;
  std::uint64_t added = 0;
  std::uint64_t changed = 0;
  std::uint64_t same = 0;
  // Keys with a difference that stand more than once in either list: their entries were
  // paired like with like (KeyPairing), not one by one.
  std::uint64_t repeated_keys = 0;
  bool differ() const { return removed + added + changed > 0; }
  void Add(const DiffCounts& other) {
    removed += other.removed;
    added += other.added;
    changed += other.changed;
    same += other.same;
    repeated_keys += other.repeated_keys;
  }
};

}  // namespace vorn
