#include "platform/settings.h"

#include <charconv>
#include <string_view>

#include "platform/system_calls.h"

namespace vorn {

std::optional<std::size_t> ByteCountSetting(const char* name) noexcept {
  const char* const setting = sys::Environment(name);
  if (setting == nullptr) return std::nullopt;
  std::size_t bytes = 0;
  const std::string_view text(setting);
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), bytes);
  if (failure != std::errc() || end != text.data() + text.size() || bytes == 0) return std::nullopt;
  return bytes;
}

}  // namespace vorn
