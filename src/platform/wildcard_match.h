#pragma once

#include <string_view>

namespace vorn {

bool HasWildcard(std::string_view text) noexcept;

// "*" stands for any run of characters and "?" for any one, letters compared without
// regard to (ASCII) case, as the old system's directory search did.
bool WildcardMatch(std::string_view pattern, std::string_view name) noexcept;

// Equality of two names without regard to ASCII case; other bytes compare exactly.
bool EqualIgnoringCase(std::string_view a, std::string_view b) noexcept;

}  // namespace vorn
