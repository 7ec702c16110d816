#include "formats/json/json_sink.h"

#include <cstddef>
#include <cstdint>

#include "text/byte_copy.h"
#include "text/json_object_writer.h"

namespace vorn {

void JsonSink::Write(const ListRecord& entry) {
  // The comma that parts this object from the one before, or the opening bracket, goes
  // with it: what was written before is always a whole array but for its end.
  std::uint64_t number = 0;
  const SourceMark* source = nullptr;
  if (without_areas_ || with_source_) [[unlikely]] {
    number = Counted();
    if (with_source_)
      source = &MarkOfSource(sources_,
                             {input_name(), input_is_standard(), input_turn(), inputs_begun()});
  }
  char* const start = out_.Reserve(kLongestJsonObject + 2 + (source ? source->size() : 0));
  char* out = begun_ ? PutLiteral(start, ",\n") : PutLiteral(start, "[\n");
  if (without_areas_) [[unlikely]] {
    unsigned left_out = 0;
    out = PutJsonObject(out, entry, &left_out, source, number);
    // Told before the object is committed, so that --strict stops before it is written.
    if (left_out != 0) TellAreasLeftOut(warnings_, input_name(), number, left_out);
  } else {
    out = PutJsonObject(out, entry, nullptr, source, number);
  }
  out_.Commit(static_cast<std::size_t>(out - start));
  begun_ = true;
}

void JsonSink::Finish() { out_.Append(begun_ ? "\n]\n" : "[\n]\n"); }

std::unique_ptr<EntrySink> MakeJsonSink(const Writing& writing) {
  return std::make_unique<JsonSink>(writing.output, writing.warnings, writing.without_areas,
                                    writing.with_source);
}

}  // namespace vorn
