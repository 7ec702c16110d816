#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/streaming_stage.h"
#include "listfile/warnings.h"

namespace vorn {

// --skip-damaged: an entry that no writer of lists makes, as --check calls it damaged (a
// length byte past its area, or zero bytes only, from a list or from the areas of JSON), is
// left out of the job, and each input's count told at the end, a line each: "vorn:
// dump.bbs: 3 damaged entries left out (the first: entry 7)". The readers' own warnings of
// that damage are then not told: what they would say ("read as it stands") is no longer
// so, and --strict does not refuse what the user chose to leave out.
class DamagedEntryFilter final : public StreamingStage {
 public:
  bool MayLeaveOut() const override { return true; }
  void BeginInput(const std::string&) override { counted_ = false; }
  bool Passes(const ListRecord& entry, const std::string& input, std::uint64_t number) override;
  bool Silences(Loss loss) const override { return loss == Loss::kDamagedEntry; }
  std::vector<std::string> Told() const override;

 private:
  // What was left out of one input.
  struct LeftOut {
    std::string input;
    std::uint64_t count = 0;
    std::uint64_t first = 0;
  };
  // In the order of the inputs, those that had some; an input named twice ("-" read on)
  // is counted once a reading.
  std::vector<LeftOut> left_out_;
  bool counted_ = false;  // the input being read has its count in left_out_
};

}  // namespace vorn
