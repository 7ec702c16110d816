#pragma once

#include <span>
#include <string>
#include <vector>

#include "app/modern_options.h"
#include "app/verb_table.h"

namespace vorn {

// Whether a command line is for the command line of today's converters: the old switch
// table does not match it, and its first argument begins with "-", or a later one is an
// option (files first, options after). Every such line showed the usage screen before, so
// no old use changes (-H, -? and -VER keep their old meaning, a conversion switch written
// with a dash, -T:, -RT: or -B:, its banner and usage screen, and /T:NAME -X is still the
// job on the name "NAME -X").
bool UsesModernCommandLine(std::span<const std::string> arguments);

// vorn [OPTION]... [FILE]..., as GNU's tools take their options: short ones bundled or
// with their value attached or following, long ones with "=" or the next word, and by any
// unambiguous beginning; options and files in any order; "--" ends the options. The
// options are the verb table's.
//
// What the line asks for, or the line that says what is wrong with it: an option the table
// does not hold or a value it does not take; an option given twice with different values;
// two jobs at once; an option or a stage that goes with none of the verbs the line asks
// for; more or fewer files than its job takes. What goes with some formats of output
// alone (OptionRow::writes), the job checks once it knows what it writes.
struct ParsedCommandLine {
  ModernOptions options;
  const VerbRow* job = nullptr;
  std::vector<const VerbRow*> stages;  // in the order of the table
  std::string error;                   // "" when the command line is right
  // Each option the line gives, once, as it comes.
  std::vector<const OptionRow*> given;
};
ParsedCommandLine ParseModernCommandLine(std::span<const std::string> arguments);

}  // namespace vorn
