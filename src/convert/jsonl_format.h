#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/entry_text.h"
#include "convert/jsonl_line_batches.h"
#include "listfile/entry_stream.h"
#include "platform/input_file.h"
#include "platform/output_file.h"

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

// JSON Lines read back: members by name in any order, a missing member or null is an
// absent value, a member that is no field of a list is told of and passed over, and
// "areas" gives fields their whole areas. An empty line is no entry.
class JsonlSource final : public EntrySource {
 public:
  JsonlSource(InputFile& text, ImportStamp& stamp, Warnings& warnings);

  bool HasNext() override;
  const ListRecord* Next() override;
  const std::string& name() const override { return text_.name(); }

 private:
  class Parser;

  // The next line that is not empty, without its line end; false at the end of the input.
  bool TakeLine();
  // A member passed over (no field's, or given twice), told of once an input.
  void WarnOfMember(const std::string& detail);

  InputFile& text_;
  Warnings& warnings_;
  EntryBuilder builder_;
  JsonlLineBatches lines_;
  JsonlLineBatches::Line line_;
  bool line_taken_ = false;
  std::uint64_t entries_ = 0;
  std::vector<std::string> warned_members_;
};

}  // namespace vorn
