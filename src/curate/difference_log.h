#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "curate/list_differences.h"
#include "curate/spill_file.h"

namespace vorn {

// Differences found and not yet told, each with its entries, kept in the order they came:
// a bound's worth in memory, the rest in a SpillFile. What a comparison that reads lists
// again finds is told only once every read is done and the lists are known unchanged, so
// that a list that changed while it was read tells nothing.
class DifferenceLog final : public ListDifferences {
 public:
  explicit DifferenceLog(std::size_t memory);

  void Removed(const SortedEntry& old_entry, bool keyless) override {
    Keep(keyless ? kRemovedKeyless : kRemoved, &old_entry, nullptr, {});
  }
  void Added(const SortedEntry& new_entry, bool keyless) override {
    Keep(keyless ? kAddedKeyless : kAdded, nullptr, &new_entry, {});
  }
  void Changed(const SortedEntry& old_entry, const SortedEntry& new_entry,
               ChangedColumns columns) override {
    Keep(kChanged, &old_entry, &new_entry, columns);
  }

  // Tells every difference kept to `differences`, in the order they came, once.
  void Replay(ListDifferences& differences);

 private:
  enum Kind : char { kRemoved, kAdded, kChanged, kRemovedKeyless, kAddedKeyless };
  // A kind, the old and the new entry (packed as a spilled run packs them), the columns.
  static constexpr std::size_t kRecordSize = 1 + 2 * kSpilledRecordSize + 2;

  void Keep(Kind kind, const SortedEntry* old_entry, const SortedEntry* new_entry,
            ChangedColumns columns);
  void Tell(const char* record, ListDifferences& differences);

  std::size_t capacity_;  // records kept in memory
  std::vector<char> kept_;
  std::unique_ptr<SpillFile> file_;
  std::uint64_t spilled_ = 0;
  SortedEntry old_entry_;
  SortedEntry new_entry_;
};

}  // namespace vorn
