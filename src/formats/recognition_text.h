#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vorn {

// The shapes of text that recognition tells formats apart by, beside each format's own
// marks: what a line shows, text with CR LF line ends, a table, UTF-16.

// The characters of `bytes` as UTF-8, a combining mark (U+0300 to U+036F) counted with the
// letter before it as a field stores them; nothing when the bytes are not UTF-8 (an
// overlong form, a surrogate, a code point past U+10FFFF, a character cut off).
std::optional<std::size_t> Utf8Characters(std::string_view bytes) noexcept;

// How many characters a line shows: counted as UTF-8 when it is UTF-8, else a byte each,
// as code page 437 shows it.
std::size_t LineCharacters(std::string_view line) noexcept;

// Whether `bytes` are text of lines: they hold a line end of any kind (CR LF, LF or CR),
// and no control byte but a tab, a line's ends, NUL (the filler of an old area) and the
// Ctrl-Z that ends a text. A list hardly holds that: its length bytes are control bytes.
bool IsTextOfLines(std::string_view bytes) noexcept;

// The separators a table's fields are parted by: commas, semicolons, tabs.
inline constexpr std::string_view kFieldSeparators = ",;\t";

// Whether `bytes` (a byte order mark passed over) begin as a table does: a first line that
// holds a field separator, and at least one line after it, each of the first five holding
// that separator at least as often (or a "sep=" line that declares it, then a line), and
// no control byte but a tab or a Ctrl-Z in them.
// `whole`: the input ends within the bytes, so that its last line needs no line end.
bool LooksLikeTable(std::string_view bytes, bool whole) noexcept;

// Text in UTF-16: with its byte order mark, or without one in either byte order, as its
// zero bytes show (ASCII characters with their zero high byte, nearly all on one side).
enum class Utf16 { kNone, kMarked, kLittleEndian, kBigEndian };
Utf16 Utf16Of(std::string_view bytes) noexcept;

}  // namespace vorn
