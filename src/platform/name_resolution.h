#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// Names reach the program upper-cased, as on the old system, where names had no case.
// On a host whose names do, each piece of a path is taken as written when it exists, and
// otherwise as the entry of its directory that matches it without regard to ASCII case
// (the first in byte order when several do).

// The path of the existing entry of any kind (directories and dangling links included)
// that `name` denotes, or nothing when there is none. A look-up that fails for any other
// reason (a directory that cannot be searched or listed, a read error, no handle left, a
// name too long, a file where a directory should be) raises its number: only a true
// absence is "no such file". A last piece holding "*" or "?" is a pattern.
std::optional<std::string> FindExistingEntry(const std::string& name);

// The path under which an output called `name` is opened: its directories found as above,
// its last piece an existing entry matching it, or else `name`'s last piece as written. A
// look-up that fails for any reason but absence raises its number, as above.
std::string ResolveOutputPath(const std::string& name);

bool HasWildcard(std::string_view text) noexcept;

// "*" stands for any run of characters and "?" for any one, letters compared without
// regard to (ASCII) case, as the old system's directory search did.
bool WildcardMatch(std::string_view pattern, std::string_view name) noexcept;

}  // namespace vorn
