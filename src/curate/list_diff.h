#pragma once

#include <bitset>
#include <cstdint>

#include "curate/entry_key.h"
#include "curate/external_sort.h"
#include "text/columns.h"

namespace vorn {

// The columns whose bytes differ between two entries: a text's length byte or any byte of
// its area, a date's stamp.
using ChangedColumns = std::bitset<kColumnCount>;
ChangedColumns ChangedBetween(const ListRecord& before, const ListRecord& after) noexcept;

// What a comparison of two lists finds, told as it is found, in the order of the key.
class ListDifferences {
 public:
  virtual ~ListDifferences() = default;
  virtual void Removed(const SortedEntry& old_entry) = 0;
  virtual void Added(const SortedEntry& new_entry) = 0;
  virtual void Changed(const SortedEntry& old_entry, const SortedEntry& new_entry,
                       ChangedColumns columns) = 0;
};

struct DiffCounts {
  std::uint64_t removed = 0;
  std::uint64_t added = 0;
  std::uint64_t changed = 0;
  std::uint64_t same = 0;
  bool differ() const { return removed + added + changed > 0; }
};

// Two lists' entries, each sorted by `key` (entries of one key in the order read), matched
// by it: the n-th entry of a key in the old list with the n-th of that key in the new; what
// is left over on either side is removed or added, a match whose bytes differ changed.
DiffCounts CompareLists(ExternalSorter& old_entries, ExternalSorter& new_entries,
                        const EntryKey& key, ListDifferences& differences);

}  // namespace vorn
