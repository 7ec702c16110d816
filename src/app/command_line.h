#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorn {

// The command tail as the program reads it: leading blanks dropped, cut before the first
// carriage return or NUL, letters a to z upper-cased, trailing blanks kept.
std::string TransformCommandTail(std::string_view tail);

// The arguments joined with one blank each, as one command tail, then transformed.
std::string BuildCommandLine(std::span<const std::string> arguments);

enum class SwitchAction { kShowVersion, kShowUsage, kExportLabelled, kRawImport, kExportRaw };

struct Switch {
  std::string_view text;
  SwitchAction action;
};

// In the order they are tested. The screens come first and need no banner; the jobs are
// tested only after the banner is shown.
inline constexpr std::array<Switch, 6> kScreenSwitches{{
    {"/VER", SwitchAction::kShowVersion},
    {"-VER", SwitchAction::kShowVersion},
    {"/H", SwitchAction::kShowUsage},
    {"-H", SwitchAction::kShowUsage},
    {"/?", SwitchAction::kShowUsage},
    {"-?", SwitchAction::kShowUsage},
}};
inline constexpr std::array<Switch, 3> kJobSwitches{{
    {"/T:", SwitchAction::kExportLabelled},
    {"/B:", SwitchAction::kRawImport},
    {"/RT:", SwitchAction::kExportRaw},
}};

// The action of the first switch that the command line begins with.
std::optional<SwitchAction> MatchSwitch(std::string_view command_line,
                                        std::span<const Switch> switches);

}  // namespace vorn
