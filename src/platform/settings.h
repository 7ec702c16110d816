#pragma once

#include <cstddef>
#include <optional>

namespace vorn {

// The count of bytes an environment variable sets (a setting for tests, such as the memory
// of a sort), when it holds a positive decimal number and nothing else.
std::optional<std::size_t> ByteCountSetting(const char* name) noexcept;

}  // namespace vorn
