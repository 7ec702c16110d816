#include "convert/damaged_entry_filter.h"

#include "formats/list/list_format.h"
#include "text/message_text.h"

namespace vorn {

bool DamagedEntryFilter::Passes(const ListRecord& entry, const std::string& input,
                                std::uint64_t number) {
  if (IsPlausibleEntry(entry)) [[likely]]
    return true;
  if (!counted_) left_out_.push_back({input, 0, number});
  counted_ = true;
  ++left_out_.back().count;
  return false;
}

std::vector<std::string> DamagedEntryFilter::Told() const {
  std::vector<std::string> lines;
  for (const LeftOut& input : left_out_) {
    lines.push_back(OneLine(input.input) + ": " + std::to_string(input.count) +
                    (input.count == 1 ? " damaged entry" : " damaged entries") + " left out (" +
                    (input.count == 1 ? "" : "the first: ") + "entry " +
                    std::to_string(input.first) + ")");
  }
  return lines;
}

}  // namespace vorn
