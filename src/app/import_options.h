#pragma once

#include <optional>
#include <string>

#include "app/modern_command_line.h"
#include "listfile/import_stamp.h"
#include "listfile/list_record.h"

namespace vorn {

// What the entries of an import that lack them are given: the moment for their dates
// (none given: the clock's, read once) and the "added by" in code page 437.
struct ImportOptions {
  GivenMoment stamp;
  std::string added_by{kAddedByStamp};
};

// The import's options as --stamp, SOURCE_DATE_EPOCH and --added-by give them, so that
// two imports of the same text are the same, byte for byte. A wrong one is a line for the
// user, in `wrong`; a moment no stamp holds is kept as such, to fail an input that needs it.
ImportOptions ImportOptionsOf(const ModernOptions& options, std::string& wrong);

}  // namespace vorn
