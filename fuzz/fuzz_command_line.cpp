// Arbitrary arguments: the command line is the tail transformed as the old system did, the
// switch chosen is the first of the table, in its order, that the line begins with, and
// only a line that no switch answers may enter the new command line.
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/modern_command_line.h"
#include "fuzz_support.h"

namespace {

using vorn::fuzzing::Check;

std::string ModelTransform(const std::string& tail) {
  std::size_t start = 0;
  while (start < tail.size() && tail[start] == ' ') ++start;
  std::string line;
  for (std::size_t i = start; i < tail.size() && tail[i] != '\r' && tail[i] != '\0'; ++i) {
    const char c = tail[i];
    line.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Arguments are separated by a byte 1 in the input.
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 1) {
      arguments.emplace_back();
    } else {
      arguments.back().push_back(static_cast<char>(data[i]));
    }
  }
  std::string tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) tail += (i ? " " : "") + arguments[i];

  const std::string line = vorn::BuildCommandLine(arguments);
  Check(line == ModelTransform(tail), "command line differs from the model");

  const char* const order[] = {"/VER", "-VER", "/H", "-H", "/?", "-?", "/T:", "/B:", "/RT:"};
  std::optional<vorn::Screen> screen = vorn::MatchSwitch(line, vorn::kScreenSwitches);
  std::optional<vorn::Job> job = vorn::MatchSwitch(line, vorn::kJobSwitches);
  int first = -1;
  for (int i = 0; i < 9 && first < 0; ++i) {
    if (line.compare(0, std::string(order[i]).size(), order[i]) == 0) first = i;
  }
  Check(screen.has_value() == (first >= 0 && first < 6), "screen switch chosen wrongly");
  if (first >= 0 && first < 6) {
    Check(*screen == (first < 2 ? vorn::Screen::kVersion : vorn::Screen::kUsage), "wrong screen");
  }

  // The entrance: the new command line takes a line no old switch answers (a conversion
  // switch with a dash counts as one, as it always showed the banner) when its first word
  // begins with "-" or a later word is an option, "-" alone being standard input.
  bool old_switch = first >= 0;
  for (const char* dashed : {"-T:", "-RT:", "-B:"}) {
    if (line.compare(0, std::string(dashed).size(), dashed) == 0) old_switch = true;
  }
  bool option = arguments[0].starts_with('-');
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i].size() > 1 && arguments[i][0] == '-') option = true;
  }
  Check(vorn::UsesModernCommandLine(arguments) == (!old_switch && option),
        "the entrance chose the wrong command line");

  if (first < 0 || first < 6) return 0;
  const vorn::Job jobs[] = {vorn::Job::kExportLabelled, vorn::Job::kRawImport,
                            vorn::Job::kExportRaw};
  Check(job.has_value() && *job == jobs[first - 6], "wrong job");
  return 0;
}
