#pragma once

#include <string>

#include "app/modern_options.h"
#include "convert/conversion.h"

namespace vorn {

// The stages of a conversion that see each entry as it comes, as the command line asks for
// them: --skip-damaged, and --source, which only an output of a format of named values may
// have (its option's row says which, and the job checks it). What is wrong is the line for
// the user; "" when nothing is.
std::string AddSkipDamaged(const ModernOptions& options, Conversion& conversion);
std::string AddSource(const ModernOptions& options, Conversion& conversion);

}  // namespace vorn
