#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "app/modern_options.h"
#include "app/modern_program_messages.h"
#include "platform/error_stream.h"
#include "platform/output_file.h"

namespace vorn {

struct VerbRow;
struct OptionRow;

// What the job a command line chose runs with: the options, the stages the line asked for
// (rows of the verb table, in its order) and the rows of the options it gave, standard
// error, and the run's writes behind. A job that tells warnings and progress keeps its
// messages in `messages`, so that what they counted is told when a failure ends the run at
// the top.
struct JobContext {
  const ModernOptions& options;
  std::span<const VerbRow* const> stages;
  std::span<const OptionRow* const> given;  // the options the line gave, each once
  ErrorStream& err;
  WritesBehind& behind;
  std::optional<ModernMessages>& messages;

  // The one way a wrong command line is told: "vorn: what is wrong. Try 'vorn --help'.",
  // on one line whatever it holds (a text of the user's in it is shown by OneLine
  // already), nothing on standard output. Gives the status of a wrong command line.
  int Wrong(std::string_view wrong) const noexcept { return TellWrongCommandLine(err, wrong); }
  static int TellWrongCommandLine(ErrorStream& err, std::string_view wrong) noexcept;
};

// The status of a wrong command line: nothing was opened.
inline constexpr int kWrongCommandLine = 2;

}  // namespace vorn
