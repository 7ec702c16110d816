#pragma once

#include <memory>
#include <optional>

#include "app/modern_command_line.h"
#include "curate/entry_key.h"
#include "curate/list_comparison.h"
#include "listfile/import_stamp.h"
#include "listfile/warnings.h"
#include "platform/input_file.h"

namespace vorn {

// The two lists of --diff OLD NEW read into a comparison by `key`: one after the other, or
// at once, each on a thread of its own, where both are lists read again from their files
// (the new one then opened before the old one is read, where nothing of what opening it
// tells or takes comes sooner for it). What reading them loses is told through `warnings`,
// all of the old list's before any of the new one's, as when they are read in turn. A list
// that is `output`, the file the report goes to, is refused (55) before it is read.
std::unique_ptr<ListComparison> ReadLists(const ModernOptions& options, const EntryKey& key,
                                          ImportStamp& stamp, Warnings& warnings,
                                          const std::optional<FileIdentity>& output);

}  // namespace vorn
