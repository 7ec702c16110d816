/*
 * Picks the console once from the kind of standard output and the environment, handing the caller
 * sole ownership of it.
 */
#include "platform/console_choice.h"

#include <langinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/plain_console.h"
#include "platform/terminal_console.h"

namespace vorn {

namespace {

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

std::unique_ptr<Console> ConsoleForStandardOutput() {
  const char* term = std::getenv("TERM");
  // An unset TERM is not dumb; the null test must precede the string_view, which cannot take null.
  const bool dumb = term != nullptr && std::string_view(term) == "dumb";
  if (!::isatty(STDOUT_FILENO) || dumb) return std::make_unique<PlainConsole>(STDOUT_FILENO);
  TerminalConsole::Options options;
  options.colour = !EnvironmentSet("NO_COLOR");
  // This reads the locale in force, "C" until setlocale is called, so that call must come earlier
  // for UTF-8 to be seen.
  options.utf8 = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
  return std::make_unique<TerminalConsole>(STDOUT_FILENO, options);
}

}  // namespace vorn
