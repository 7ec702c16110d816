#pragma once

#include <cstdint>
#include <string>

#include "convert/streaming_stage.h"

namespace vorn {

// --source: every entry is written with where it came from, the name of its input as the
// command line gave it and its number there. The stage leaves nothing out; it asks the
// format's sink to write the two (Writing::with_source), which it does from the input and
// number every sink is handed with each entry (EntrySink::NextIsEntryOf), so that they stay
// those of the input whatever a stage before left out, and whatever order a gathering stage
// hands the entries on in.
class SourceStage final : public StreamingStage {
 public:
  void Shape(Writing& writing) const override { writing.with_source = true; }
  bool MayLeaveOut() const override { return false; }
  bool Passes(const ListRecord&, const std::string&, std::uint64_t) override { return true; }
};

}  // namespace vorn
