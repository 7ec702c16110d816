#include "app/job_context.h"

#include <string>

#include "text/message_text.h"

namespace vorn {

int JobContext::TellWrongCommandLine(ErrorStream& err, std::string_view wrong) noexcept {
  err.PrintQuietly("vorn: " + MessageOnOneLine(wrong) + ". Try 'vorn --help'.");
  return kWrongCommandLine;
}

}  // namespace vorn
