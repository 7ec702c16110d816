#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "formats/format.h"
#include "formats/jsonl/jsonl_line_batches.h"
#include "listfile/entry_stream.h"
#include "platform/input_file.h"
#include "text/entry_builder.h"
#include "text/json_object_reader.h"

namespace vorn {

// JSON Lines read back: an object a line, read as JsonObjectReader reads one; an empty
// line is no entry. The lines as the writer writes them (nearly all of any file this
// program wrote) are made into entries ahead, on worker threads.
class JsonlSource final : public EntrySource {
 public:
  JsonlSource(InputFile& text, ImportStamp& stamp, Warnings& warnings);

  bool HasNext() override;
  const ListRecord* Next() override;
  const std::string& name() const override { return text_.name(); }

 private:
  // The next line that is not empty, without its line end; false at the end of the input.
  bool TakeLine();

  InputFile& text_;
  EntryBuilder builder_;
  JsonObjectReader reader_;
  JsonlLineBatches lines_;
  JsonlLineBatches::Line line_;
  bool line_taken_ = false;
  std::uint64_t entries_ = 0;
};

// JSON Lines, plainly when it begins (white space aside) with an object.
Likeness LooksLikeJsonLines(const FirstBytes& first) noexcept;

std::unique_ptr<EntrySource> MakeJsonlSource(const Reading& reading);

}  // namespace vorn
