#pragma once

#include <optional>
#include <string_view>

namespace vorn {

// What a CSV input's first lines say of how it is read.

// The separator of a CSV file, found from its first line: of comma, semicolon and tab (as
// spreadsheets in many places save CSV), the one whose fields name the most columns; comma
// when none does, and on a tie.
char SeparatorOf(std::string_view first_line);

// The separator a spreadsheet declares on a line of its own before the header ("sep=;"),
// as some write it for the readers in other countries; none for any other line.
std::optional<char> DeclaredSeparator(std::string_view line) noexcept;

}  // namespace vorn
