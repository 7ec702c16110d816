/*
 * Merges two sorted streams of entries in one pass: the side whose key comes first is told and
 * moves on alone, while equal keys are told as a match and move both sides on. Only the current
 * entry of each side is looked at. A match whose bytes differ goes through ChangedBetween, which
 * names the columns.
 */
#include "curate/list_diff.h"

#include <cstring>

namespace vorn {

ChangedColumns ChangedBetween(const ListRecord& before, const ListRecord& after) noexcept {
  ChangedColumns changed;
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const auto column = static_cast<Column>(i);
    const std::size_t offset = IsDate(column) ? DateOffsetOf(column) : FieldOf(column).offset;
    // Bytes past a text's length count too, so a column can differ though its text reads the same.
    const std::size_t size = IsDate(column) ? 4 : 1 + FieldOf(column).capacity;
    changed[i] = std::memcmp(before.bytes.data() + offset, after.bytes.data() + offset, size) != 0;
  }
  return changed;
}

DiffCounts CompareLists(ExternalSorter& old_entries, ExternalSorter& new_entries,
                        const EntryKey& key, ListDifferences& differences) {
  DiffCounts counts;
  // Each side's current entry and the start of its key, valid until that side's next call.
  const SortedEntry* old_entry = old_entries.Next();
  const SortedEntry* new_entry = new_entries.Next();
  EntryKey::Prefix old_prefix;
  EntryKey::Prefix new_prefix;
  if (old_entry != nullptr) old_prefix = old_entries.prefix();
  if (new_entry != nullptr) new_prefix = new_entries.prefix();
  const auto next_old = [&] {
    old_entry = old_entries.Next();
    if (old_entry != nullptr) old_prefix = old_entries.prefix();
  };
  const auto next_new = [&] {
    new_entry = new_entries.Next();
    if (new_entry != nullptr) new_prefix = new_entries.prefix();
  };
  while (old_entry != nullptr || new_entry != nullptr) {
    int order = 0;
    // An ended side sorts after everything, so its stale prefix is not looked at.
    if (old_entry == nullptr) {
      order = 1;
    } else if (new_entry == nullptr) {
      order = -1;
    } else if (!(old_prefix == new_prefix)) {
      order = old_prefix < new_prefix ? -1 : 1;
    } else if (!(old_prefix.whole && new_prefix.whole)) {
      // Equal prefixes settle a match only when both are whole; otherwise the keys may still
      // differ further on.
      order = key.Compare(old_entry->entry, new_entry->entry);
    }
    if (order < 0) {
      differences.Removed(*old_entry);
      ++counts.removed;
      next_old();
    } else if (order > 0) {
      differences.Added(*new_entry);
      ++counts.added;
      next_new();
    } else {
      // Nearly every match of two editions is the same entry: one look at all its bytes.
      if (old_entry->entry.bytes == new_entry->entry.bytes) {
        ++counts.same;
      } else {
        differences.Changed(*old_entry, *new_entry,
                            ChangedBetween(old_entry->entry, new_entry->entry));
        ++counts.changed;
      }
      // Repeats of a key pair off in turn: of three old and two new, the third old one is removed.
      next_old();
      next_new();
    }
  }
  return counts;
}

}  // namespace vorn
