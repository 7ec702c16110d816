#pragma once

#include <string>

#include "app/modern_options.h"
#include "convert/conversion.h"

namespace vorn {

// The curator's stages of a conversion as the command line asks for them: --unique with
// --keep-last and --show-doubles, and --sort, each adding its part of the one gathering
// stage (Curation). What is wrong with a key is the line for the user; "" when nothing is.
std::string AddUnique(const ModernOptions& options, Conversion& conversion);
std::string AddSort(const ModernOptions& options, Conversion& conversion);

}  // namespace vorn
