#include "curate/list_diff.h"

#include <cstring>

namespace vorn {

ChangedColumns ChangedBetween(const ListRecord& before, const ListRecord& after) noexcept {
  ChangedColumns changed;
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const auto column = static_cast<Column>(i);
    const std::size_t offset = IsDate(column) ? DateOffsetOf(column) : FieldOf(column).offset;
    const std::size_t size = IsDate(column) ? 4 : 1 + FieldOf(column).capacity;
    changed[i] = std::memcmp(before.bytes.data() + offset, after.bytes.data() + offset, size) != 0;
  }
  return changed;
}

DiffCounts CompareLists(ExternalSorter& old_entries, ExternalSorter& new_entries,
                        const EntryKey& key, ListDifferences& differences) {
  DiffCounts counts;
  // Each side's current entry, copied: the next call of its sorter takes the place of it.
  std::optional<SortedEntry> old_entry;
  std::optional<SortedEntry> new_entry;
  const auto next = [](ExternalSorter& sorter, std::optional<SortedEntry>& current) {
    const SortedEntry* sorted = sorter.Next();
    if (sorted != nullptr) {
      current = *sorted;
    } else {
      current.reset();
    }
  };
  next(old_entries, old_entry);
  next(new_entries, new_entry);
  while (old_entry || new_entry) {
    const int order = !old_entry   ? 1
                      : !new_entry ? -1
                                   : key.Compare(old_entry->entry, new_entry->entry);
    if (order < 0) {
      differences.Removed(*old_entry);
      ++counts.removed;
      next(old_entries, old_entry);
    } else if (order > 0) {
      differences.Added(*new_entry);
      ++counts.added;
      next(new_entries, new_entry);
    } else {
      const ChangedColumns changed = ChangedBetween(old_entry->entry, new_entry->entry);
      if (changed.any()) {
        differences.Changed(*old_entry, *new_entry, changed);
        ++counts.changed;
      } else {
        ++counts.same;
      }
      next(old_entries, old_entry);
      next(new_entries, new_entry);
    }
  }
  return counts;
}

}  // namespace vorn
