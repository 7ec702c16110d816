#pragma once

#include <optional>
#include <string_view>

namespace vorn {

// What a CSV input's first lines say of how it is read.

// The separator of a CSV file, found from its first record (its first line, and those a
// quoted name goes on over): of comma, semicolon and tab (as
// spreadsheets in many places save CSV), the one whose fields name the most columns; comma
// when none does, and on a tie.
char SeparatorOf(std::string_view first_line);

// The separators a header's first record is looked at for.
inline constexpr std::string_view kSeparatorsFound = ",;\t";

// Where the record that `chunk` begins, or goes on with, ends: its first line end outside
// a quoted name, or the chunk's size when it goes on past it. A quote opens a quoted name
// at the record's start or after a separator (any of kSeparatorsFound); in it, a quote
// closes it, two quotes are a quote. `reading` carries where the reading stands from one
// chunk to the next.
struct RecordReading {
  bool quoted = false;
  bool at_name_start = true;
  bool closed = false;  // a quote closed a quoted name right before
};
std::size_t RecordEnd(std::string_view chunk, RecordReading& reading) noexcept;

// The separator a spreadsheet declares on a line of its own before the header ("sep=;"),
// as some write it for the readers in other countries; none for any other line.
std::optional<char> DeclaredSeparator(std::string_view line) noexcept;

}  // namespace vorn
