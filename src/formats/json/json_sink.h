#pragma once

#include <memory>

#include "formats/format.h"
#include "listfile/entry_stream.h"
#include "listfile/list_record.h"
#include "listfile/warnings.h"
#include "platform/output_file.h"
#include "text/source_mark.h"

namespace vorn {

// A JSON array of the entries' objects, as JSON Lines has them (lossless the same way): "["
// on a line of its own, one object a line with a comma after each but the last, and "]":
// what jq -s, pandas and DuckDB read as records. `without_areas` and `with_source`: as
// JsonlSink's.
class JsonSink final : public EntrySink {
 public:
  explicit JsonSink(OutputFile& out, Warnings& warnings = Warnings::None(),
                    bool without_areas = false, bool with_source = false)
      : EntrySink(out),
        warnings_(warnings),
        without_areas_(without_areas),
        with_source_(with_source) {}
  void Write(const ListRecord& entry) override;
  // The closing bracket, or the whole of an empty array: a run that fails before any entry
  // leaves nothing half begun.
  void Finish() override;

 private:
  Warnings& warnings_;
  const bool without_areas_;
  const bool with_source_;
  SourceMarks sources_;
  bool begun_ = false;
};

std::unique_ptr<EntrySink> MakeJsonSink(const Writing& writing);

}  // namespace vorn
