#include "app/entry_stages.h"

#include <memory>

#include "convert/damaged_entry_filter.h"
#include "convert/source_stage.h"

namespace vorn {

std::string AddSkipDamaged(const ModernOptions&, Conversion& conversion) {
  conversion.streaming.push_back(std::make_unique<DamagedEntryFilter>());
  return "";
}

// The output is one of the formats its option's row goes with: the job has checked that.
std::string AddSource(const ModernOptions&, Conversion& conversion) {
  conversion.streaming.push_back(std::make_unique<SourceStage>());
  return "";
}

}  // namespace vorn
