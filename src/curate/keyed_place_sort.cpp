#include "curate/keyed_place_sort.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/buffer_sizes.h"
#include "platform/buffer_thread.h"

namespace vorn {

namespace {

constexpr std::size_t kRecordSize = kKeyedPlaceRecord;
// Threads a large run is sorted on, each a slice of at least so many keyed places.
constexpr std::size_t kSlices = 4;
constexpr std::size_t kLeastSliced = std::size_t{64} * 1024;
// Runs merged at once, at most: each takes a reader in every range and its samples, so
// that more are first merged in rounds into fewer, longer ones.
constexpr std::size_t kMostMerged = 256;
// Keyed places a range holds at least, when the ranges are parted from memory.
constexpr std::size_t kLeastInRange = std::size_t{64} * 1024;

}  // namespace

KeyedPlaceSorter::KeyedPlaceSorter(std::size_t memory)
    : capacity_(std::max<std::size_t>(1, memory / 2 / sizeof(PackedPlace))), memory_(memory) {}

void KeyedPlaceSorter::MakeRoom() {
  if (gathered_.size() < capacity_) {
    gathered_.reserve(capacity_);
    return;
  }
  if (!file_) file_ = std::make_unique<SpillFile>();
  gathered_ = behind_.Hand(std::move(gathered_));
  gathered_.reserve(capacity_);
}

void KeyedPlaceSorter::SortAndWrite(std::vector<PackedPlace>& run) {
  const std::size_t slices =
      buffer_sizes::kThreads ? std::clamp<std::size_t>(run.size() / kLeastSliced, 1, kSlices) : 1;
  std::array<std::size_t, kSlices + 1> bounds{};
  for (std::size_t s = 0; s <= slices; ++s) bounds[s] = run.size() * s / slices;
  const auto sort_slice = [&](std::size_t s) {
    std::sort(run.begin() + static_cast<std::ptrdiff_t>(bounds[s]),
              run.begin() + static_cast<std::ptrdiff_t>(bounds[s + 1]), kPackedBefore);
  };
  RunSideBySide(slices, sort_slice);
  // The slices merged as they are written, into one run: the fewer the runs, the less
  // each step of the last merge costs.
  KeyedPlaceRun& written = runs_.emplace_back(file_->size(), run.size());
  std::array<std::size_t, kSlices> next{};
  for (std::size_t s = 0; s < slices; ++s) next[s] = bounds[s];
  for (std::size_t i = 0; i < run.size(); ++i) {
    std::size_t first = kSlices;
    for (std::size_t s = 0; s < slices; ++s) {
      if (next[s] < bounds[s + 1] &&
          (first == kSlices || kPackedBefore(run[next[s]], run[next[first]]))) {
        first = s;
      }
    }
    const PackedPlace& packed = run[next[first]++];
    if (i % written.every == 0) written.samples.push_back(packed.prefix());
    std::memcpy(file_->Claim(kRecordSize), &packed, kRecordSize);
  }
  file_->Flush();
  run.clear();
}

void KeyedPlaceSorter::MergeRounds() {
  while (runs_.size() > kMostMerged) {
    auto merged = std::make_unique<SpillFile>();
    std::vector<KeyedPlaceRun> merged_runs;
    for (std::size_t first = 0; first < runs_.size(); first += kMostMerged) {
      const std::vector<KeyedPlaceRun> part(
          runs_.begin() + static_cast<std::ptrdiff_t>(first),
          runs_.begin() + static_cast<std::ptrdiff_t>(std::min(first + kMostMerged, runs_.size())));
      KeyedPlaceRange round(*file_, part, nullptr, nullptr, memory_ / 4);
      std::uint64_t records = 0;
      for (const KeyedPlaceRun& run : part) records += run.count;
      KeyedPlaceRun& written = merged_runs.emplace_back(merged->size(), records);
      std::uint64_t at = 0;
      while (const KeyedPlace* keyed = round.Next()) {
        if (at++ % written.every == 0) written.samples.push_back(keyed->prefix);
        PackRecord(*keyed, merged->Claim(kRecordSize));
      }
    }
    merged->Flush();
    file_ = std::move(merged);
    runs_ = std::move(merged_runs);
  }
}

void KeyedPlaceSorter::Seal() {
  if (sealed_) return;
  sealed_ = true;
  if (!file_) {
    std::sort(gathered_.begin(), gathered_.end(), kPackedBefore);
    return;
  }
  // The last run, after the one handed over before it, is sorted and written here.
  behind_.Finish();
  if (!gathered_.empty()) SortAndWrite(gathered_);
  std::vector<PackedPlace>().swap(gathered_);
  MergeRounds();
}

std::vector<EntryKey::Prefix> KeyedPlaceSorter::Samples() const {
  if (!file_) {
    std::vector<EntryKey::Prefix> samples;
    for (std::size_t i = 0; i < gathered_.size(); i += kLeastInRange / 64) {
      samples.push_back(gathered_[i].prefix());
    }
    return samples;
  }
  std::vector<EntryKey::Prefix> samples;
  for (const KeyedPlaceRun& run : runs_)
    samples.insert(samples.end(), run.samples.begin(), run.samples.end());
  return samples;
}

std::vector<EntryKey::Prefix> KeyedPlaceSorter::BoundsOf(std::vector<EntryKey::Prefix> samples,
                                                         std::size_t count) {
  std::vector<EntryKey::Prefix> bounds;
  if (samples.empty()) return bounds;
  std::sort(samples.begin(), samples.end());
  for (std::size_t p = 1; p < count; ++p) {
    const EntryKey::Prefix& bound = samples[samples.size() * p / count];
    if (bounds.empty() ? !(bound == samples.front()) : bounds.back() < bound) {
      bounds.push_back(bound);
    }
  }
  return bounds;
}

std::vector<KeyedPlaceRange> KeyedPlaceSorter::RangesBetween(
    const std::vector<EntryKey::Prefix>& bounds) {
  Seal();
  std::vector<KeyedPlaceRange> ranges;
  if (!file_) {
    // The places of one prefix stay in one range: each starts at its bound's first.
    std::size_t first = 0;
    for (std::size_t b = 0; b <= bounds.size(); ++b) {
      const std::size_t last =
          b == bounds.size()
              ? gathered_.size()
              : static_cast<std::size_t>(
                    std::lower_bound(gathered_.begin() + static_cast<std::ptrdiff_t>(first),
                                     gathered_.end(), bounds[b], kPackedBeforePrefix) -
                    gathered_.begin());
      ranges.emplace_back(gathered_, first, last);
      first = last;
    }
    return ranges;
  }
  const std::size_t memory = memory_ / 4 / (bounds.size() + 1);
  for (std::size_t b = 0; b <= bounds.size(); ++b) {
    ranges.emplace_back(*file_, runs_, b == 0 ? nullptr : &bounds[b - 1],
                        b == bounds.size() ? nullptr : &bounds[b], memory);
  }
  return ranges;
}

std::vector<KeyedPlaceRange> KeyedPlaceSorter::Ranges(std::size_t count) {
  Seal();
  // The ranges' bounds are taken from samples of every run, in order: each range then
  // holds about as many keyed places as the next, whatever order the entries came in. In
  // memory, a range holds at least kLeastInRange.
  if (!file_) count = std::min<std::size_t>(count, gathered_.size() / kLeastInRange);
  return RangesBetween(BoundsOf(Samples(), std::max<std::size_t>(count, 1)));
}

}  // namespace vorn
