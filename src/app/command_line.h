#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "convert/conversion_frame.h"

namespace vorn {

// The command tail as the program reads it: leading blanks dropped, cut before the first
// carriage return or NUL, letters a to z upper-cased, trailing blanks kept.
std::string TransformCommandTail(std::string_view tail);

// The arguments joined with one blank each, as one command tail, then transformed.
std::string BuildCommandLine(std::span<const std::string> arguments);

// The screens that end the program without the banner.
enum class Screen { kVersion, kUsage };

// A switch of the command line and what it starts: a screen or a job.
template <typename Action>
struct Switch {
  std::string_view text;
  Action action;
};

// In the order they are tested. The screens come first and need no banner; the jobs are
// tested only after the banner is shown.
inline constexpr std::array<Switch<Screen>, 6> kScreenSwitches{{
    {"/VER", Screen::kVersion},
    {"-VER", Screen::kVersion},
    {"/H", Screen::kUsage},
    {"-H", Screen::kUsage},
    {"/?", Screen::kUsage},
    {"-?", Screen::kUsage},
}};
inline constexpr std::array<Switch<Job>, 3> kJobSwitches{{
    {"/T:", Job::kExportLabelled},
    {"/B:", Job::kRawImport},
    {"/RT:", Job::kExportRaw},
}};

// The action of the first switch that the command line begins with.
template <typename Action, std::size_t N>
std::optional<Action> MatchSwitch(std::string_view command_line,
                                  const std::array<Switch<Action>, N>& switches) {
  for (const Switch<Action>& candidate : switches) {
    if (command_line.starts_with(candidate.text)) return candidate.action;
  }
  return std::nullopt;
}

}  // namespace vorn
