#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "listfile/list_record.h"
#include "platform/buffer_sizes.h"
#include "platform/input_file.h"

namespace vorn {

// Makes the entries of lines ahead of the job, on a worker's thread: one object a worker.
// What it makes of a line depends on the line's bytes alone, so it holds wherever the job
// finds an entry beginning at the line's start, and is passed over anywhere else.
class LineMatcher {
 public:
  virtual ~LineMatcher() = default;
  // Makes the entry of `line` (with its line feed, but for a last line that has none)
  // when reading it in line, at the start of an entry, would give just that entry, tell
  // nothing, raise nothing and read no clock; false otherwise.
  virtual bool Match(std::string_view line, ListRecord& entry) noexcept = 0;
};

// The text of an input taken in batches that end at line ends, their lines matched ahead of
// the job on worker threads, handed back in their order.
//
// Reading runs ahead without raising: a failed read is raised once every batch before it
// has been handed back, where reading in line would have met it. An input of one batch has
// no workers, and neither has any when the host will not start them, nor standard input
// read from a file (its offset is the next reader's: it is read no further ahead than
// reading in line reads it); the lines are then only found, not matched.
class LineBatches {
 public:
  static constexpr std::size_t kBatchBytes = buffer_sizes::kBatch;
  // Lines matched in one batch; any after them are left to be found in line. The writers'
  // lines are long enough that a batch of them never holds so many; shorter lines beyond
  // the number are only read in line, slower.
  static constexpr std::size_t kMostMatched = buffer_sizes::kMostMatched;
  static constexpr std::size_t kLongestLine = std::size_t{1} << 20;
  static constexpr std::size_t kLongLineRoom = kLongestLine + InputFile::kBufferSize;

  // How a line longer than a batch is taken.
  enum class LongLines {
    kWhole,  // in one batch of its own, up to kLongestLine; a longer one ends the input
    kSplit,  // over as many batches as it takes, the first ones without a line end
  };

  struct Matched {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;              // its line feed, or the end of the text
    std::uint32_t newlines_before = 0;  // line ends in the batch before this line
    bool made = false;                  // the entry was made
    ListRecord entry;
  };

  // Each batch on cache lines of its own: workers write the counts of batches side by side,
  // and the job's thread reads the one it took, which no line they write may share.
  static constexpr std::size_t kCacheLine = 64;
  struct alignas(kCacheLine) Batch {
    std::unique_ptr<char[]> text = std::make_unique_for_overwrite<char[]>(kBatchBytes);
    std::size_t capacity = kBatchBytes;
    std::size_t size = 0;
    bool ends_input = false;  // a line without an end at its end is a line all the same
    bool matched = false;

    // The lines from the start up to `matched_to` that are not passed over, in their order;
    // those after it are found when they are reached. Room for kMostMatched is set aside
    // at once (so that adding one never allocates) and filled as far as the batches need.
    std::vector<Matched> matches = [] {
      std::vector<Matched> room;
      room.reserve(kMostMatched);
      return room;
    }();
    std::size_t match_count = 0;
    std::size_t matched_to = 0;
    std::uint32_t newlines = 0;  // line ends before matched_to

    std::string_view Line(std::size_t begin, std::size_t end) const {
      return {text.get() + begin, end - begin};
    }
    // Where the line from `at` ends: its line feed, or the end of the text.
    std::size_t LineEnd(std::size_t at) const;
  };

  // Whether a line (given as to LineMatcher::Match) holds no entry and is passed over.
  using SkippedLine = bool (*)(std::string_view line) noexcept;
  // A matcher for one worker, made on the job's thread.
  using MatcherMaker = std::function<std::unique_ptr<LineMatcher>()>;

  LineBatches(InputFile& input, LongLines long_lines, SkippedLine skip, MatcherMaker make_matcher);
  LineBatches(const LineBatches&) = delete;
  LineBatches& operator=(const LineBatches&) = delete;
  // Stops the workers; a batch being matched is finished first.
  ~LineBatches();

  // The next batch, matched, once the one handed back before is done with; nullptr at the
  // end of the input, after raising a failed read. The batch stays valid until the next call.
  const Batch* Take();
  // Whether the input ended at a line longer than kLongestLine (with LongLines::kWhole).
  bool ended_too_long() const noexcept { return too_long_; }

 private:
  // Fills the free batches ahead of the one being handed back.
  void FillAhead();
  // Fills `batch` from the input; false when nothing came. Without `may_wait`, a pipe or a
  // terminal is read only as far as it has data.
  bool Fill(Batch& batch, bool may_wait);
  // A batch of the middle of a line: read on to the line's end, or handed back as it is.
  bool EndInsideLine(Batch& batch);
  // A line begun in `batch` and longer than it: read on to its end.
  void ReadLongLine(Batch& batch);
  // Starts the workers; without them (the host refused) batches are matched in line.
  void StartWorkers();
  void Work(LineMatcher& matcher) noexcept;
  // Finds the lines of `batch` and, with a matcher, makes the entries it can.
  void MatchLines(Batch& batch, LineMatcher* matcher) const noexcept;
  // The oldest batch filled, once matched.
  Batch& AwaitOldest();
  void ReleaseOldest();

  InputFile& input_;
  const LongLines long_lines_;
  const SkippedLine skip_;
  MatcherMaker make_matcher_;
  std::vector<std::unique_ptr<Batch>> ring_;
  std::string carried_;  // the start of the line a batch ended inside
  // The room of the one batch that holds a line longer than a batch, swapped in and out.
  std::unique_ptr<char[]> long_text_;
  bool input_done_ = false;  // the end, a failure or a line too long was met
  bool too_long_ = false;
  bool long_in_flight_ = false;  // a batch grown for a long line is not handed back yet
  Batch* current_ = nullptr;     // the batch handed back last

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
  std::vector<std::unique_ptr<LineMatcher>> matchers_;
  std::vector<std::thread> workers_;
};

}  // namespace vorn
