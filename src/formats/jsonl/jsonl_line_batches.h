#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "listfile/list_record.h"
#include "platform/input_file.h"
#include "text/line_batches.h"

namespace vorn {

// The lines of a JSON Lines input, each whole, matched ahead of the job on worker threads
// and handed back in their order.
//
// A worker makes the entry of a line only when it is one of the writer's own lines
// (MatchWrittenLine), nearly all of any file this program wrote. Every other line is handed
// back as its text, in its place, to be read in line; so warnings, entry numbers and
// failures come in the same order and after the same entries as reading line by line. A
// line longer than the longest taken is raised once every line before it has been handed
// back.
class JsonlLineBatches {
 public:
  static constexpr std::size_t kBatchBytes = LineBatches::kBatchBytes;
  static constexpr std::size_t kLongestLine = LineBatches::kLongestLine;

  struct Line {
    std::string_view text;              // without its line end
    const ListRecord* entry = nullptr;  // made ahead, or nullptr: the text is to be read
    std::uint64_t number = 0;           // in the input, from 1, blank lines counted
    bool unended = false;               // the input ends in it, without a line feed
  };

  explicit JsonlLineBatches(InputFile& input);

  // The next line that is not blank; false at the end of the input. What it hands back stays
  // valid until the next call.
  bool Take(Line& line);

 private:
  InputFile& input_;
  LineBatches batches_;
  bool began_ = false;
  // Where the handing back stands: the batch, its next match and the text after them.
  const LineBatches::Batch* current_ = nullptr;
  std::size_t next_match_ = 0;
  std::size_t after_matched_ = 0;
  std::uint64_t line_base_ = 0;  // lines before the current batch
  std::uint64_t lines_after_matched_ = 0;
};

}  // namespace vorn
