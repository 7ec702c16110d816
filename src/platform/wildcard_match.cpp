/*
 * Matches names against "*" and "?" patterns and compares names, folding ASCII letters through one
 * helper so that both agree on case.
 */
#include "platform/wildcard_match.h"

namespace vorn {

namespace {

char FoldCase(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

bool HasWildcard(std::string_view text) noexcept {
  return text.find_first_of("*?") != std::string_view::npos;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) noexcept {
  // Greedy matching that backtracks only to the last "*": linear in practice and never
  // recursive, whatever the pattern.
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    // Tested before the literal comparison: otherwise "*" would take the first character of "*a"
    // literally and then fail.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Lets the last star take one more character: "*ab" on "aab" fails at the second "a",
      // restarts from there and matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Only stars may be left over, as they match nothing too.
  return p == pattern.size();
}

}  // namespace vorn
