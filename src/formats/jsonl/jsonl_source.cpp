#include "formats/jsonl/jsonl_source.h"

#include <algorithm>

#include "text/byte_order_mark.h"
#include "text/json_written_line.h"

namespace vorn {

JsonlSource::JsonlSource(InputFile& text, ImportStamp& stamp, Warnings& warnings)
    : text_(text),
      builder_(stamp, warnings, text.name()),
      reader_(builder_, warnings, text.name()),
      lines_(text) {}

bool JsonlSource::TakeLine() {
  // The flag keeps a line taken by HasNext until Next uses it, so repeated HasNext calls lose
  // none.
  if (!line_taken_) line_taken_ = lines_.Take(line_);
  return line_taken_;
}

bool JsonlSource::HasNext() { return TakeLine(); }

const ListRecord* JsonlSource::Next() {
  TakeLine();
  line_taken_ = false;
  ++entries_;
  if (line_.entry != nullptr) return line_.entry;
  builder_.Begin(entries_);
  if (!ReadWrittenLine(line_.text, builder_)) {
    // The quick reading may have set fields before it failed, so the entry starts over under the
    // same number.
    builder_.Begin(entries_);
    reader_.Read(line_.text, line_.number, line_.unended);
  }
  return &builder_.Finish();
}

Likeness LooksLikeJsonLines(const FirstBytes& first) noexcept {
  std::string_view bytes = WithoutByteOrderMark(first.bytes);
  // For white space only, the search gives npos, which min cuts to the whole size.
  bytes.remove_prefix(std::min(bytes.find_first_not_of(" \t\r\n"), bytes.size()));
  return bytes.starts_with('{') ? Likeness::kPlainly : Likeness::kNone;
}

std::unique_ptr<EntrySource> MakeJsonlSource(const Reading& reading) {
  return std::make_unique<JsonlSource>(reading.input, reading.stamp, reading.warnings);
}

}  // namespace vorn
