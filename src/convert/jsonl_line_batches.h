#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "convert/entry_text.h"
#include "listfile/list_record.h"
#include "platform/input_file.h"

namespace vorn {

// The lines of a JSON Lines input, taken in batches of whole lines and matched ahead of the
// job on worker threads, handed back in their order.
//
// A worker makes the entry of a line only when reading it in line would say nothing, raise
// nothing and read no clock (MatchWrittenLine: the writer's own lines, nearly all of any
// file this program wrote). Every other line is handed back as its text, in its place, to be
// read in line; so warnings, entry numbers and failures come in the same order and after
// the same entries as reading line by line. Reading runs ahead without raising: a failed
// read, or a line longer than the longest taken, is raised once every line before it has
// been handed back.
//
// An input of one batch has no workers, and neither has any when the host will not start
// them: every line is then read in line.
class JsonlLineBatches {
 public:
  static constexpr std::size_t kBatchBytes = std::size_t{128} * 1024;
  // Lines given a worker's match in one batch; any after them are handed back as text. The
  // writer's lines are long enough that a batch never holds so many.
  static constexpr std::size_t kMostMatched = 1024;
  static constexpr std::size_t kLongestLine = std::size_t{1} << 20;
  static constexpr std::size_t kLongLineRoom = kLongestLine + InputFile::kBufferSize;

  struct Line {
    std::string_view text;              // without its line end
    const ListRecord* entry = nullptr;  // made ahead, or nullptr: the text is to be read
    std::uint64_t number = 0;           // in the input, from 1, blank lines counted
  };

  explicit JsonlLineBatches(InputFile& input);
  JsonlLineBatches(const JsonlLineBatches&) = delete;
  JsonlLineBatches& operator=(const JsonlLineBatches&) = delete;
  // Stops the workers; a batch being matched is finished first.
  ~JsonlLineBatches();

  // The next line that is not blank; false at the end of the input. What it hands back stays
  // valid until the next call.
  bool Take(Line& line);

 private:
  struct Batch;

  // Fills the free batches ahead of the one being handed back.
  void FillAhead();
  // Fills `batch` with whole lines; false when none came. Without `may_wait`, a pipe or a
  // terminal is read only as far as it has data.
  bool Fill(Batch& batch, bool may_wait);
  // A line begun in `batch` and longer than it: read on to its end.
  void ReadLongLine(Batch& batch);
  // Starts the workers; without them (the host refused) batches are matched in line.
  void StartWorkers();
  void Work() noexcept;
  // The oldest batch filled, once matched.
  Batch& AwaitOldest();
  void ReleaseOldest();

  InputFile& input_;
  std::vector<std::unique_ptr<Batch>> ring_;
  std::string carried_;  // the start of the line a batch ended inside
  // The room of the one batch that holds a line longer than a batch, swapped in and out.
  std::unique_ptr<char[]> long_text_;
  bool began_ = false;
  bool input_done_ = false;  // the end, a failure or a line too long was met
  bool too_long_ = false;
  bool long_in_flight_ = false;  // a batch grown for a long line is not handed back yet

  // Where the handing back stands: the oldest batch, its next match and the text after them.
  Batch* current_ = nullptr;
  std::size_t next_match_ = 0;
  std::size_t after_matched_ = 0;
  std::uint64_t line_base_ = 0;  // lines before the current batch
  std::uint64_t lines_after_matched_ = 0;

  // Batches counted from the start: filled (and so offered to the workers), claimed by a
  // worker, released. The first two, `stopping_`, `awaited_` and each batch's `matched`
  // under the lock.
  std::size_t filled_ = 0;
  std::size_t claimed_ = 0;
  std::size_t released_ = 0;
  bool stopping_ = false;
  bool workers_refused_ = false;
  std::mutex mutex_;
  std::condition_variable to_match_;  // a batch was filled, or the workers are to stop
  std::condition_variable matched_;   // the batch the job's thread awaits was matched
  const Batch* awaited_ = nullptr;
  std::vector<std::thread> workers_;
};

}  // namespace vorn
