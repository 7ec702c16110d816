#pragma once

#include <memory>
#include <optional>

#include "convert/input_reading.h"
#include "curate/entry_key.h"
#include "curate/list_comparison.h"
#include "curate/sameness.h"

namespace vorn {

// The two lists of a comparison, OLD and NEW, each read as a conversion reads it
// (ReadInput) into a ListComparison by `key`: one after the other, or at once, each on a
// thread of its own, where both are lists read again from their files (the new one then
// opened before the old one is read, where nothing of what opening it tells or takes comes
// sooner for it). What reading them loses is told through the rules' warnings, all of the
// old list's before any of the new one's, as when they are read in turn. A list that is
// `output`, the file the report goes to, is refused (55) before it is read.
std::unique_ptr<ListComparison> ReadListPair(const JobInput& old_list, const JobInput& new_list,
                                             const EntryKey& key, Sameness sameness,
                                             const ReadingRules& rules,
                                             const std::optional<FileIdentity>& output);

}  // namespace vorn
