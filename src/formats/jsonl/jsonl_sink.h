#pragma once

#include <memory>

#include "formats/format.h"
#include "listfile/entry_stream.h"
#include "listfile/list_record.h"
#include "listfile/warnings.h"
#include "platform/output_file.h"
#include "text/source_mark.h"

namespace vorn {

// JSON Lines: an entry's object (json_object_writer.h) a line, lossless as the object is:
// -t jsonl and back with -t list gives every entry back byte for byte. `without_areas`:
// the objects leave out their "areas", each field that had one told of to `warnings`;
// `with_source`: each object names its input and its number there (source_mark.h).
class JsonlSink final : public EntrySink {
 public:
  explicit JsonlSink(OutputFile& out, Warnings& warnings = Warnings::None(),
                     bool without_areas = false, bool with_source = false)
      : EntrySink(out),
        warnings_(warnings),
        without_areas_(without_areas),
        with_source_(with_source) {}
  void Write(const ListRecord& entry) override;

 private:
  Warnings& warnings_;
  const bool without_areas_;
  const bool with_source_;
  SourceMarks sources_;
};

std::unique_ptr<EntrySink> MakeJsonlSink(const Writing& writing);

}  // namespace vorn
