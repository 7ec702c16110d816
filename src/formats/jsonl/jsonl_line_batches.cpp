#include "formats/jsonl/jsonl_line_batches.h"

#include <memory>
#include <string>

#include "platform/numbered_error.h"
#include "text/byte_order_mark.h"
#include "text/entry_builder.h"
#include "text/json_written_line.h"

namespace vorn {

namespace {

bool IsBlank(std::string_view line) noexcept {
  return line.find_first_not_of(" \t\r\n") == line.npos;
}

// A line of JSON Lines is the writer's object as it stands.
std::string_view WithoutLineFeed(std::string_view line) noexcept {
  if (line.ends_with('\n')) line.remove_suffix(1);
  return line;
}

}  // namespace

JsonlLineBatches::JsonlLineBatches(InputFile& input)
    : input_(input), batches_(input, LineBatches::LongLines::kWhole, IsBlank, [&input] {
        return MakeWrittenLineMatcher(input.name(), WithoutLineFeed);
      }) {}

bool JsonlLineBatches::Take(Line& line) {
  if (!began_) {
    began_ = true;
    SkipByteOrderMark(input_);
  }
  for (;;) {
    if (current_ != nullptr) {
      const LineBatches::Batch& batch = *current_;
      if (next_match_ < batch.match_count) {
        const LineBatches::Matched& match = batch.matches[next_match_++];
        line.text = batch.Line(match.begin, match.end);
        line.entry = match.made ? &match.entry : nullptr;
        line.number = line_base_ + match.newlines_before + 1;
        line.unended = match.end == batch.size && batch.ends_input;
        return true;
      }
      while (after_matched_ < batch.size) {
        const std::size_t begin = after_matched_;
        const std::size_t end = batch.LineEnd(begin);
        // A last line without a line feed leaves this at the batch's size, not one past it, which
        // ends the loop.
        after_matched_ = end < batch.size ? end + 1 : batch.size;
        // Counted before the blank check, so that a skipped line still moves the later numbers on.
        ++lines_after_matched_;
        if (IsBlank(batch.Line(begin, end))) continue;
        line.text = batch.Line(begin, end);
        line.entry = nullptr;
        line.number = line_base_ + batch.newlines + lines_after_matched_;
        line.unended = end == batch.size && batch.ends_input;
        return true;
      }
      // Must come before `current_` is replaced, since the newline count is read from the old
      // batch.
      line_base_ += batch.newlines + lines_after_matched_;
    }
    current_ = batches_.Take();
    if (current_ == nullptr) {
      if (batches_.ended_too_long()) {
        RaiseError(error::kBadFileMode, input_.name(),
                   "line " + std::to_string(line_base_ + 1) + ": longer than " +
                       std::to_string(kLongestLine) + " bytes");
      }
      return false;
    }
    next_match_ = 0;
    after_matched_ = current_->matched_to;
    lines_after_matched_ = 0;
  }
}

}  // namespace vorn
