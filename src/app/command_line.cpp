/*
 * Joins the program's arguments into one command tail and brings it to the form the switches are
 * matched against.
 */
#include "app/command_line.h"

#include <algorithm>

#include "platform/ascii_case.h"

namespace vorn {

std::string TransformCommandTail(std::string_view tail) {
  // For blanks alone the search gives npos, which min turns into the size, leaving an empty tail.
  const std::size_t start = std::min(tail.find_first_not_of(' '), tail.size());
  tail.remove_prefix(start);
  // The explicit length 2 keeps the NUL among the characters searched for.
  tail = tail.substr(0, std::min(tail.find_first_of(std::string_view("\r\0", 2)), tail.size()));
  std::string line(tail);
  for (char& c : line) c = AsciiUpper(c);
  return line;
}

std::string BuildCommandLine(std::span<const std::string> arguments) {
  std::string tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  return TransformCommandTail(tail);
}

}  // namespace vorn
