#include "app/entry_stages.h"

#include <memory>
#include <string_view>
#include <vector>

#include "convert/damaged_entry_filter.h"
#include "convert/source_stage.h"
#include "formats/registry.h"

namespace vorn {

namespace {

// "csv, tsv, jsonl or json": the formats that carry where each entry came from.
std::string FormatsCarryingSource() {
  std::vector<std::string_view> names;
  for (const FormatDescription& format : Formats()) {
    if (format.carries_source) names.push_back(format.name);
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

std::string AddSkipDamaged(const ModernOptions&, Conversion& conversion) {
  conversion.streaming.push_back(std::make_unique<DamagedEntryFilter>());
  return "";
}

std::string AddSource(const ModernOptions&, Conversion& conversion) {
  // Without -t or -o's extension the output is a report or a list, as the first input
  // decides: neither has room for it.
  if (conversion.to == nullptr) {
    return "--source needs an output of " + FormatsCarryingSource() +
           " (-t FORMAT, or -o with its extension)";
  }
  if (!conversion.to->carries_source) {
    return "--source does not go with " + std::string(conversion.to->noun) +
           " as the output: " + FormatsCarryingSource() + " carry it";
  }
  conversion.streaming.push_back(std::make_unique<SourceStage>());
  return "";
}

}  // namespace vorn
