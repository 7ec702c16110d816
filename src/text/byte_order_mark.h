#pragma once

#include <string_view>

#include "platform/input_file.h"

namespace vorn {

// The UTF-8 byte order mark, which some writers of text put first; no part of the text.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr std::string_view WithoutByteOrderMark(std::string_view bytes) noexcept {
  return bytes.starts_with(kByteOrderMark) ? bytes.substr(kByteOrderMark.size()) : bytes;
}

// Passes over a byte order mark at the start of `input`, however its reads part it: the
// bytes are read on until they are the mark or can no longer become it.
inline void SkipByteOrderMark(InputFile& input) {
  const std::string_view first = input.PeekUntil([](std::string_view bytes) noexcept {
    return bytes.size() >= kByteOrderMark.size() || !kByteOrderMark.starts_with(bytes);
  });
  if (first.starts_with(kByteOrderMark)) input.Consume(kByteOrderMark.size());
}

}  // namespace vorn
