#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "curate/spill_file.h"

namespace vorn {

// A sorted run of a SpillSort's records, and the one reader of runs its merges use.
//
// A run is in memory (a slice of the records gathered, ordered where it lies or through
// items that stand for its records) or in spill files, as one part or several that follow
// one another in the order: where records came already in order, each run spilled begins
// where the one before ended, and the merge reads them as one. Every so many records of a
// part, its Bound is kept in memory, to tell where in the run a range of records starts.
template <typename Codec>
struct SortedRun {
  using Record = typename Codec::Record;
  using Item = typename Codec::Item;
  using Bound = typename Codec::Bound;

  struct Part {
    const SpillFile* file = nullptr;
    std::uint64_t offset = 0;  // in bytes
    std::uint64_t count = 0;
    std::uint64_t every = 1;     // records from one sample to the next
    std::vector<Bound> samples;  // of records 0, every, 2 every...
  };

  // In memory: `count` records from `first` of the records gathered (in place), or of the
  // items that order them.
  const Record* records = nullptr;
  const Item* items = nullptr;
  std::size_t first = 0;
  // In files:
  std::vector<Part> parts;
  std::uint64_t count = 0;

  bool in_memory() const noexcept { return records != nullptr; }
};

// Reads a run from its start, or from the first of its records not below a Bound, a
// record at a time, up to its end or to a Bound. A run in files is read through a buffer
// of its own (`buffered` records a read), a run in memory where it is.
template <typename Codec>
class RunCursor {
 public:
  using Head = typename Codec::Head;
  using Bound = typename Codec::Bound;
  using Run = SortedRun<Codec>;

  RunCursor(const Codec& codec, const Run& run, std::size_t buffered)
      : codec_(&codec), run_(&run), capacity_(run.in_memory() ? 0 : buffered) {
    if (capacity_ > 0) buffer_ = std::make_unique_for_overwrite<char[]>(capacity_ * kSize);
    Rewind();
  }

  // From the run's first record on, to its end.
  void Rewind() noexcept {
    part_ = 0;
    in_part_ = 0;
    buffered_ = at_ = 0;
    next_ = 0;
    end_ = run_->count;
    high_ = nullptr;
    held_ = has_ = false;
  }

  // From the run's start, up to before `high` (to the end with none): the first record
  // made the head.
  bool Begin(const Bound* high) {
    high_ = high;
    return Advance();
  }

  // The next record made the head; false past the last (of the run, or before the end
  // bound), and the cursor is then at its end.
  bool Advance() {
    held_ = Step();
    has_ = held_ && InRange();
    return has_;
  }
  bool at_end() const noexcept { return !has_; }
  Head& head() noexcept { return head_; }
  const Head& head() const noexcept { return head_; }

  // From here on the records not below `low`, up to before `high` (to the end with none):
  // the run read on from where it is, or from its sample before `low` when that is farther
  // on. The bounds go up from call to call; the cursor is left at the first such record.
  void Seek(const Bound& low, const Bound* high) {
    high_ = high;
    // The head read last and not handed out (within the old end bound or past it) is kept.
    if (held_ && !codec_->Below(head_, low)) {
      has_ = InRange();
      return;
    }
    JumpTowards(low);
    while ((held_ = Step())) {
      if (codec_->Below(head_, low)) continue;
      has_ = InRange();
      return;
    }
    has_ = false;
  }

 private:
  static constexpr std::size_t kSize = Codec::kRecordSize;

  bool InRange() const noexcept { return high_ == nullptr || codec_->Below(head_, *high_); }

  bool Step() {
    if (run_->in_memory()) {
      if (next_ == end_) return false;
      const std::size_t at = run_->first + static_cast<std::size_t>(next_++);
      codec_->HeadOf(run_->records, run_->items, at, head_);
      return true;
    }
    if (at_ == buffered_ && !Fill()) return false;
    codec_->Decode(buffer_.get() + at_++ * kSize, head_);
    ++next_;
    return true;
  }

  bool Fill() {
    while (part_ < run_->parts.size() && in_part_ == run_->parts[part_].count) {
      ++part_;
      in_part_ = 0;
    }
    if (part_ == run_->parts.size()) return false;
    const typename Run::Part& part = run_->parts[part_];
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(part.count - in_part_, capacity_));
    part.file->ReadAt(buffer_.get(), count * kSize, part.offset + in_part_ * kSize);
    in_part_ += count;
    buffered_ = count;
    at_ = 0;
    return true;
  }

  // Moves on, without reading, to where `low` may begin: in memory, the first record not
  // below it (a binary search); in files, the sample of its part before it.
  void JumpTowards(const Bound& low) {
    if (run_->in_memory()) {
      std::uint64_t lo = next_;
      std::uint64_t hi = end_;
      while (lo < hi) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        codec_->HeadOf(run_->records, run_->items, run_->first + static_cast<std::size_t>(mid),
                       head_);
        if (codec_->Below(head_, low)) {
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
      next_ = lo;
      return;
    }
    if (part_ == run_->parts.size()) return;
    // The part `low` begins in: not one before a part whose first record is below it.
    std::size_t part = part_;
    while (part + 1 < run_->parts.size() && !run_->parts[part + 1].samples.empty() &&
           codec_->BoundBefore(run_->parts[part + 1].samples.front(), low)) {
      ++part;
    }
    const typename Run::Part& found = run_->parts[part];
    const auto first_not_below = std::lower_bound(found.samples.begin(), found.samples.end(), low,
                                                  [&](const Bound& sample, const Bound& bound) {
                                                    return codec_->BoundBefore(sample, bound);
                                                  });
    const auto before = static_cast<std::uint64_t>(first_not_below - found.samples.begin());
    const std::uint64_t start = before > 0 ? (before - 1) * found.every : 0;
    // Not back to before where the cursor already is.
    const std::uint64_t read = part == part_ ? in_part_ - (buffered_ - at_) : 0;
    if (part == part_ && start <= read) return;
    part_ = part;
    in_part_ = start;
    buffered_ = at_ = 0;
  }

  const Codec* codec_;
  const Run* run_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t part_ = 0;
  std::uint64_t in_part_ = 0;  // records of the part read into the buffer so far
  std::size_t buffered_ = 0;
  std::size_t at_ = 0;
  std::uint64_t next_ = 0;  // in memory: the next record of the run
  std::uint64_t end_ = 0;
  const Bound* high_ = nullptr;
  bool held_ = false;  // the head is a record read and not yet handed out
  bool has_ = false;   // and it is within the end bound
  Head head_{};
};

}  // namespace vorn
