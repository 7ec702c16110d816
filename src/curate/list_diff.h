#pragma once

#include "curate/entry_order.h"
#include "curate/external_sort.h"
#include "curate/held_list.h"
#include "curate/list_differences.h"

namespace vorn {

// Two lists' entries, each sorted by `order` (by a key, then what the entries hold: an
// EntryOrder with a sameness), walked side by side a key at a time, the entries of each key
// matched as KeyPairing matches them, however many they are; the differences told in the
// order of the key.
// With `paired`, the entries the same that a HeldList paired beforehand are not among
// them, and count among their keys' as KeyPairing counts them.
DiffCounts CompareLists(ExternalSorter& old_entries, ExternalSorter& new_entries,
                        const EntryOrder& order, ListDifferences& differences,
                        HeldList::PairedBefore* paired = nullptr);

}  // namespace vorn
