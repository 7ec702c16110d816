#pragma once

#include <memory>

#include "formats/format.h"
#include "listfile/entry_stream.h"
#include "listfile/list_record.h"

namespace vorn {

// JSON Lines: an entry's object (json_object_writer.h) a line, lossless as the object is:
// -t jsonl and back with -t list gives every entry back byte for byte.
class JsonlSink final : public EntrySink {
 public:
  using EntrySink::EntrySink;
  void Write(const ListRecord& entry) override;
};

std::unique_ptr<EntrySink> MakeJsonlSink(const Writing& writing);

}  // namespace vorn
