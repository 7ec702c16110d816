#include "convert/streaming_stage.h"

#include <algorithm>
#include <utility>

namespace vorn {

StreamingStages::StreamingStages(std::vector<std::unique_ptr<StreamingStage>>& stages,
                                 EntrySink& next)
    : stages_(stages),
      next_(next),
      may_leave_out_(std::any_of(stages.begin(), stages.end(),
                                 [](const auto& stage) { return stage->MayLeaveOut(); })) {}

void StreamingStages::BeginInput(const std::string& name, bool stamped, bool standard_input) {
  next_.BeginInput(name, stamped, standard_input);
  standard_input_ = standard_input;
  for (const std::unique_ptr<StreamingStage>& stage : stages_) stage->BeginInput(name);
  input_ = &name;
  number_ = 0;
  left_out_ = false;
}

void StreamingStages::InputIsRereadable(const InputFile* file) {
  next_.InputIsRereadable(may_leave_out_ ? nullptr : file);
}

void StreamingStages::Write(const ListRecord& entry) {
  ++number_;
  for (const std::unique_ptr<StreamingStage>& stage : stages_) {
    if (!stage->Passes(entry, *input_, number_)) {
      left_out_ = true;
      return;
    }
  }
  // The next sink counts the entries it is handed: once one was left out, it is told the
  // number each has in its input.
  if (left_out_) next_.NextIsEntryOf(*input_, number_, standard_input_);
  next_.Write(entry);
}

std::vector<std::string> StreamingStages::Told() const {
  std::vector<std::string> lines;
  for (const std::unique_ptr<StreamingStage>& stage : stages_) {
    for (std::string& line : stage->Told()) lines.push_back(std::move(line));
  }
  return lines;
}

bool StreamingStages::Silence(Loss loss) const {
  return std::any_of(stages_.begin(), stages_.end(),
                     [loss](const auto& stage) { return stage->Silences(loss); });
}

}  // namespace vorn
