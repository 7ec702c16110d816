#include "formats/jsonl/jsonl_sink.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "text/json_object_writer.h"

namespace vorn {

void JsonlSink::Write(const ListRecord& entry) {
  std::uint64_t number = 0;
  const SourceMark* source = nullptr;
  if (without_areas_ || with_source_) [[unlikely]] {
    number = Counted();
    if (with_source_)
      source = &MarkOfSource(sources_,
                             {input_name(), input_is_standard(), input_turn(), inputs_begun()});
  }
  char* const start = out_.Reserve(kLongestJsonObject + 1 + (source ? source->size() : 0));
  char* out = start;
  if (without_areas_) [[unlikely]] {
    unsigned left_out = 0;
    out = PutJsonObject(out, entry, &left_out, source, number);
    // Told before the line is committed, so that --strict stops before it is written.
    if (left_out != 0) TellAreasLeftOut(warnings_, input_name(), number, left_out);
  } else {
    out = PutJsonObject(out, entry, nullptr, source, number);
  }
  *out++ = '\n';
  out_.Commit(static_cast<std::size_t>(out - start));
}

std::unique_ptr<EntrySink> MakeJsonlSink(const Writing& writing) {
  return std::make_unique<JsonlSink>(writing.output, writing.warnings, writing.without_areas,
                                     writing.with_source);
}

}  // namespace vorn
