#pragma once

#include <optional>
#include <string>

#include "app/modern_command_line.h"
#include "listfile/list_record.h"

namespace vorn {

// What the entries of an import that lack them are given: the moment for their dates
// (nothing: the clock's, read once) and the "added by" in code page 437.
struct ImportOptions {
  std::optional<Timestamp> stamp;
  std::string added_by{kAddedByStamp};
};

// The import's options as --stamp, SOURCE_DATE_EPOCH and --added-by give them, so that
// two imports of the same text are the same, byte for byte. A wrong one is a line for the
// user, in `wrong`; a moment no stamp holds raises 6.
ImportOptions ImportOptionsOf(const ModernOptions& options, std::string& wrong);

}  // namespace vorn
