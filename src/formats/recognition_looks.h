#pragma once

#include <string>
#include <string_view>

namespace vorn {

// What the bytes of an input look like when they are of no format that is read: for the
// messages that refuse it.

// Whether `bytes` are of another kind of file than any format: they begin with the mark of
// an image, an archive or a program, or they are UTF-16 text.
bool IsOfAnotherKind(std::string_view bytes) noexcept;

// What bytes of no format look like, for a message: "a PNG image", "UTF-16 text: ...",
// "zero bytes", "bytes of FFh only", "text of no format vorn reads", "bytes of no format
// vorn reads". Text is bytes with no control byte but those text holds, and UTF-8 or
// mostly ASCII.
std::string WhatBytesLookLike(std::string_view bytes);

// The same as one short word that stays as it is, for scripts: "png", "jpeg", "gif", "pdf",
// "zip", "gzip", "bzip2", "xz", "7z", "elf", "exe", "rar", "utf-16", "zeros",
// "repeated-byte", "text", "bytes".
std::string_view WordForBytes(std::string_view bytes) noexcept;

// Whether bytes of no format may be a list damaged past recognising, that -f list would
// take apart: bytes, not text, nor another kind's, nor one byte over and over.
bool MayBeDamagedList(std::string_view bytes) noexcept;

}  // namespace vorn
