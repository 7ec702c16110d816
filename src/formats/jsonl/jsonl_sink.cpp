#include "formats/jsonl/jsonl_sink.h"

#include <cstddef>
#include <memory>

#include "text/json_object_writer.h"

namespace vorn {

void JsonlSink::Write(const ListRecord& entry) {
  char* const start = out_.Reserve(kLongestJsonObject + 1);
  char* out = PutJsonObject(start, entry);
  *out++ = '\n';
  out_.Commit(static_cast<std::size_t>(out - start));
}

std::unique_ptr<EntrySink> MakeJsonlSink(const Writing& writing) {
  return std::make_unique<JsonlSink>(writing.output);
}

}  // namespace vorn
