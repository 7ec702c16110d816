#include "formats/json/json_sink.h"

#include <cstddef>
#include <utility>

#include "text/byte_copy.h"
#include "text/json_object_writer.h"

namespace vorn {

void JsonSink::Write(const ListRecord& entry) {
  // The comma that parts this object from the one before, or the opening bracket, goes
  // with it: what was written before is always a whole array but for its end.
  char* const start = out_.Reserve(kLongestJsonObject + 2);
  char* out = std::exchange(begun_, true) ? PutLiteral(start, ",\n") : PutLiteral(start, "[\n");
  out = PutJsonObject(out, entry);
  out_.Commit(static_cast<std::size_t>(out - start));
}

void JsonSink::Finish() { out_.Append(begun_ ? "\n]\n" : "[\n]\n"); }

std::unique_ptr<EntrySink> MakeJsonSink(const Writing& writing) {
  return std::make_unique<JsonSink>(writing.output);
}

}  // namespace vorn
