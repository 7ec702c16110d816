#pragma once

#include <optional>
#include <string>

namespace vorn {

// Names reach the program upper-cased, as on the old system, where names had no case.
// On a host whose names do, each piece of a path is taken as written when it exists, and
// otherwise as the entry of its directory that matches it without regard to ASCII case
// (the first in byte order when several do).

// The path of the existing entry of any kind (directories and dangling links included)
// that `name` denotes, or nothing. A last piece holding "*" or "?" is a pattern.
std::optional<std::string> FindExistingEntry(const std::string& name);

// The path under which an output called `name` is opened: its directories found as above,
// its last piece an existing entry matching it, or else `name`'s last piece as written.
std::string ResolveOutputPath(const std::string& name);

}  // namespace vorn

namespace vorn {

// `path` with every symbolic link followed, so that replacing the file replaces the one
// the links lead to; `path` itself when that cannot be worked out.
std::string CanonicalPath(const std::string& path);

}  // namespace vorn
