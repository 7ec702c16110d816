#include "platform/name_resolution.h"

#include <sys/stat.h>

#include <cerrno>

#include <string_view>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/numbered_error.h"
#include "platform/system_calls.h"

namespace vorn {

namespace {

// Whether the entry exists as written. Only a true absence is "no": every other failure
// raises its number, for an output's name too, as a name taken for absent when it could not
// be looked up would make a second file beside the one it matches.
bool EntryExists(const std::string& path) {
  struct stat status {};
  if (sys::Lstat(path.c_str(), &status) == 0) return true;
  if (errno != ENOENT) RaiseErrno(errno, FileAction::kLookUp, path);
  return false;
}

std::vector<std::string_view> SplitPieces(std::string_view name) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t slash = std::min(name.find('/', start), name.size());
    if (slash > start) pieces.push_back(name.substr(start, slash - start));
    start = slash + 1;
  }
  return pieces;
}

std::string Join(const std::string& directory, std::string_view piece) {
  if (directory.empty()) return std::string(piece);
  if (directory.back() == '/') return directory + std::string(piece);
  return directory + "/" + std::string(piece);
}

// The first entry of `directory`, in byte order, that `matches` accepts.
template <typename Matches>
std::optional<std::string> FirstMatchingEntry(const std::string& directory, Matches matches) {
  const std::string path = directory.empty() ? "." : directory;
  const auto fail = [&](int errno_value) -> std::optional<std::string> {
    if (errno_value == ENOENT) return std::nullopt;
    RaiseErrno(errno_value, FileAction::kLookUp, path);
  };
  DIR* listing = sys::OpenDirectory(path.c_str());
  if (listing == nullptr) return fail(errno);
  std::optional<std::string> best;
  for (;;) {
    const dirent* entry = sys::ReadDirectory(listing);
    if (entry == nullptr) {
      if (errno == 0) break;
      const int saved = errno;
      sys::CloseDirectory(listing);
      return fail(saved);
    }
    const std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    if (matches(entry_name) && (!best || entry_name < *best)) best = std::string(entry_name);
  }
  if (sys::CloseDirectory(listing) != 0) return fail(errno);
  return best;
}

// Finds one piece inside `directory`: as written first, then without regard to case.
std::optional<std::string> FindPiece(const std::string& directory, std::string_view piece,
                                     bool as_pattern) {
  const std::string exact = Join(directory, piece);
  if (piece == "." || piece == ".." || EntryExists(exact)) return exact;
  auto found = FirstMatchingEntry(directory, [&](std::string_view entry) {
    return as_pattern ? WildcardMatch(piece, entry) : EqualIgnoringAsciiCase(piece, entry);
  });
  if (!found) return std::nullopt;
  return Join(directory, *found);
}

std::string RootOf(const std::string& name) { return !name.empty() && name[0] == '/' ? "/" : ""; }

}  // namespace

bool HasWildcard(std::string_view text) noexcept {
  return text.find_first_of("*?") != std::string_view::npos;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) noexcept {
  // Greedy matching that backtracks only to the last "*": linear in practice and never
  // recursive, whatever the pattern.
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || AsciiUpper(pattern[p]) == AsciiUpper(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<std::string> FindExistingEntry(const std::string& name) {
  const auto pieces = SplitPieces(name);
  if (pieces.empty()) return std::nullopt;
  std::string path = RootOf(name);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const bool last = i + 1 == pieces.size();
    auto found = FindPiece(path, pieces[i], last && HasWildcard(pieces[i]));
    if (!found) return std::nullopt;
    path = std::move(*found);
  }
  // A name ending in "/" names a directory; after a file it names nothing that can be.
  struct stat status {};
  if (name.back() == '/' && sys::Stat((path + "/").c_str(), &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    RaiseErrno(errno, FileAction::kLookUp, name);
  }
  return path;
}

std::string ResolveOutputPath(const std::string& name) {
  const auto pieces = SplitPieces(name);
  if (pieces.empty()) return name;
  std::string path = RootOf(name);
  for (const std::string_view piece : pieces) {
    auto found = FindPiece(path, piece, false);
    // A piece that is nowhere stays as written; opening then reports what is missing.
    path = found ? std::move(*found) : Join(path, piece);
  }
  return path;
}

}  // namespace vorn
