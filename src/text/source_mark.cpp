#include "text/source_mark.h"

#include <utility>

#include "platform/numbered_error.h"
#include "text/json_string.h"
#include "text/message_text.h"

namespace vorn {

void SourceMark::Make(std::uint64_t turn, const std::string& name, std::string before_number,
                      std::size_t room) {
  if (before_number.size() + kMostDigits > room) {
    RaiseError(error::kBadFileName, name, "a name too long to be written beside every entry");
  }
  before_number_ = std::move(before_number);
  turn_ = turn;
  made_ = true;
}

std::string JsonSourceMembers(std::string_view name) {
  return ",\"source\":" + JsonString(name) + ",\"source_entry\":";
}

std::string TableSourceName(std::string_view name) { return OneLine(name); }

}  // namespace vorn
