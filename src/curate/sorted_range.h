#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "curate/loser_tree.h"
#include "curate/run_cursor.h"

namespace vorn {

// The records of some sorted runs merged into one order, one at a time: all of them, or
// those of one range of Bounds, from the first not below `low` to the last below `high`.
// Each run is read by a RunCursor of its own, and the next record found by a LoserTree.
// A range reads what its sort keeps (the runs and their files): the sort outlives it.
template <typename Codec>
class SortedRange {
 public:
  using Head = typename Codec::Head;
  using Bound = typename Codec::Bound;
  using Run = SortedRun<Codec>;

  // The reads of the runs in files share `memory`: the fewer the runs, the larger each.
  SortedRange(const Codec& codec, const std::vector<const Run*>& runs, const Bound* low,
              const Bound* high, std::size_t memory)
      : codec_(&codec), high_(high != nullptr ? std::make_unique<Bound>(*high) : nullptr) {
    const std::size_t buffered =
        std::clamp<std::size_t>(memory / std::max<std::size_t>(runs.size(), 1) / Codec::kRecordSize,
                                Codec::kFewestBuffered, Codec::kMostBuffered);
    cursors_.reserve(runs.size());
    for (const Run* run : runs) {
      RunCursor<Codec>& cursor = cursors_.emplace_back(codec, *run, buffered);
      if (low != nullptr) {
        cursor.Seek(*low, high_.get());
      } else {
        cursor.Begin(high_.get());
      }
    }
    Build();
  }

  // The next record in order, valid until the next call; nullptr after the last.
  Head* Next() {
    if (handed_out_) {
      handed_out_ = false;
      cursors_[tree_.winner()].Advance();
      tree_.Replay(Before(), Ended());
    }
    const std::size_t winner = tree_.winner();
    if (winner == LoserTree::kNone || cursors_[winner].at_end()) return nullptr;
    handed_out_ = true;
    return &cursors_[winner].head();
  }

  // From here on the range is only its records not below `low` and below `high` (to its
  // end with none), for a few Bounds looked up in ascending order: each run is read on
  // from where it was, or from its sample before `low` when that is farther on.
  void SeekTo(const Bound& low, const Bound* high) {
    // The one handed out last is passed over first, as Next would.
    if (handed_out_) {
      handed_out_ = false;
      cursors_[tree_.winner()].Advance();
    }
    high_ = high != nullptr ? std::make_unique<Bound>(*high) : nullptr;
    for (RunCursor<Codec>& cursor : cursors_) cursor.Seek(low, high_.get());
    Build();
  }

 private:
  auto Before() {
    return [this](std::size_t a, std::size_t b) {
      return codec_->Before(cursors_[a].head(), cursors_[b].head());
    };
  }
  auto Ended() const {
    return [this](std::size_t a) { return cursors_[a].at_end(); };
  }
  void Build() { tree_.Build(cursors_.size(), Before(), Ended()); }

  const Codec* codec_;
  std::unique_ptr<Bound> high_;  // where the cursors read it, whichever way the range moves
  std::vector<RunCursor<Codec>> cursors_;
  LoserTree tree_;
  bool handed_out_ = false;
};

}  // namespace vorn
