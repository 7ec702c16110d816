#pragma once

#include <cstddef>
#include <memory>

#include "formats/format.h"
#include "listfile/entry_stream.h"
#include "listfile/list_record.h"
#include "platform/output_file.h"
#include "text/code_page.h"
#include "text/iso_date.h"

namespace vorn {

// JSON Lines: one object an entry, its members named as the CSV columns and in their
// order. It is lossless: an entry whose text fields hold only their text (what the write
// rule makes of it) has exactly the nine members; for any other, a tenth, "areas", carries
// each such field's whole area and length byte:
//
//   "areas":{"system":{"length":6,"area":"Harbor◙␀␀…"}}
//
// so that -t jsonl and back with -t list gives every entry back byte for byte.
class JsonlSink final : public EntrySink {
 public:
  using EntrySink::EntrySink;
  void Write(const ListRecord& entry) override;
};

// The longest object written: every text and every area at three bytes a byte, the names,
// the dates and the punctuation around them.
inline constexpr std::size_t kLongestJsonObject =
    2 * kTextCapacity * kLongestGlyph + 2 * kIsoDateSize + 512;
static_assert(kLongestJsonObject + 2 <= OutputFile::kBufferSize);

// An entry's object, as JsonlSink writes it without its line end, at `out` (room for
// kLongestJsonObject bytes); gives the end. Every format of JSON objects writes these.
char* PutJsonObject(char* out, const ListRecord& entry) noexcept;

std::unique_ptr<EntrySink> MakeJsonlSink(const Writing& writing);

}  // namespace vorn
