#include "text/source_mark.h"

#include "platform/numbered_error.h"
#include "text/json_string.h"
#include "text/message_text.h"

namespace vorn {

void SourceMarks::Refuse(const std::string& name) {
  RaiseError(error::kBadFileName, name, "a name too long to be written beside every entry");
}

SourceMark JsonSourceMark(std::string_view given) {
  return {",\"source\":" + JsonString(given) + ",\"source_entry\":"};
}

std::string TableSourceName(std::string_view given) { return OneLine(given); }

}  // namespace vorn
