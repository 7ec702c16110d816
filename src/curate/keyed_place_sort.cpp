#include "curate/keyed_place_sort.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/buffer_sizes.h"
#include "platform/buffer_thread.h"

namespace vorn {

namespace {

// A spilled record: the prefix's four words, then the place with `whole` in its top bit.
constexpr std::size_t kRecordSize = 40;
constexpr std::uint64_t kWholeBit = std::uint64_t{1} << 63;

void Pack(const KeyedPlace& keyed, char* record) noexcept {
  std::memcpy(record, keyed.prefix.words.data(), 32);
  const std::uint64_t tagged = keyed.place | (keyed.prefix.whole ? kWholeBit : 0);
  std::memcpy(record + 32, &tagged, 8);
}

void Unpack(const char* record, KeyedPlace& keyed) noexcept {
  std::memcpy(keyed.prefix.words.data(), record, 32);
  std::uint64_t tagged = 0;
  std::memcpy(&tagged, record + 32, 8);
  keyed.prefix.whole = (tagged & kWholeBit) != 0;
  keyed.place = tagged & ~kWholeBit;
}

// An object, not a function: std::sort then calls it in line.
constexpr auto Before = [](const KeyedPlace& a, const KeyedPlace& b) noexcept {
  if (!(a.prefix == b.prefix)) return a.prefix < b.prefix;
  return a.place < b.place;
};

// Threads a large run is sorted on, each a slice of at least so many keyed places.
constexpr std::size_t kSlices = 4;
constexpr std::size_t kLeastSliced = std::size_t{64} * 1024;
// Records a read of a run brings in, at least and at most: a merge reads from each of its
// runs in turn, and buffers that together stay in the processor's cache serve it best.
constexpr std::size_t kFewestBuffered = 64;
constexpr std::size_t kMostBuffered = 512;
// Runs merged at once, at most: each takes a reader in every range and its samples, so
// that more are first merged in rounds into fewer, longer ones.
constexpr std::size_t kMostMerged = 256;
// Keyed places a range holds at least, when the ranges are parted from memory.
constexpr std::size_t kLeastInRange = std::size_t{64} * 1024;

}  // namespace

KeyedPlaceRange::KeyedPlaceRange(const std::vector<KeyedPlace>& gathered, std::size_t first,
                                 std::size_t last)
    : gathered_(&gathered), next_(first), last_(last) {}

KeyedPlaceRange::KeyedPlaceRange(const SpillFile& file, const std::vector<KeyedPlaceRun>& runs,
                                 const EntryKey::Prefix* low, const EntryKey::Prefix* high,
                                 std::size_t memory)
    : file_(&file), high_(high != nullptr ? std::make_unique<EntryKey::Prefix>(*high) : nullptr) {
  const std::size_t capacity = std::clamp<std::size_t>(
      memory / std::max<std::size_t>(runs.size(), 1) / kRecordSize, kFewestBuffered, kMostBuffered);
  readers_.resize(runs.size());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const KeyedPlaceRun& run = runs[r];
    // The range starts after the last sample before its low prefix.
    std::uint64_t start = 0;
    if (low != nullptr) {
      const auto first_not_before =
          std::lower_bound(run.samples.begin(), run.samples.end(), *low,
                           [](const EntryKey::Prefix& sample, const EntryKey::Prefix& bound) {
                             return sample < bound;
                           });
      const auto samples_before =
          static_cast<std::uint64_t>(first_not_before - run.samples.begin());
      if (samples_before > 0) start = (samples_before - 1) * run.every;
    }
    Reader& reader = readers_[r];
    reader.buffer = std::make_unique_for_overwrite<char[]>(capacity * kRecordSize);
    reader.capacity = capacity;
    reader.next_offset = run.offset + start * kRecordSize;
    reader.left = run.count - start;
    bool within = Advance(reader);
    while (within && low != nullptr && reader.current.prefix < *low) within = Advance(reader);
    if (within) heap_.push_back(r);
  }
  std::make_heap(heap_.begin(), heap_.end(),
                 [this](std::size_t a, std::size_t b) { return After(a, b); });
}

bool KeyedPlaceRange::After(std::size_t a, std::size_t b) const noexcept {
  return Before(readers_[b].current, readers_[a].current);
}

bool KeyedPlaceRange::Advance(Reader& reader) {
  if (reader.at == reader.buffered) {
    if (reader.left == 0) return false;
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(reader.left, reader.capacity));
    file_->ReadAt(reader.buffer.get(), count * kRecordSize, reader.next_offset);
    reader.next_offset += count * kRecordSize;
    reader.left -= count;
    reader.buffered = count;
    reader.at = 0;
  }
  Unpack(reader.buffer.get() + reader.at++ * kRecordSize, reader.current);
  return high_ == nullptr || reader.current.prefix < *high_;
}

const KeyedPlace* KeyedPlaceRange::Next() {
  if (gathered_ != nullptr) return next_ < last_ ? &(*gathered_)[next_++] : nullptr;
  const auto after = [this](std::size_t a, std::size_t b) { return After(a, b); };
  if (handed_out_) {
    handed_out_ = false;
    if (Advance(readers_[heap_.back()])) {
      std::push_heap(heap_.begin(), heap_.end(), after);
    } else {
      heap_.pop_back();
    }
  }
  if (heap_.empty()) return nullptr;
  std::pop_heap(heap_.begin(), heap_.end(), after);
  handed_out_ = true;
  return &readers_[heap_.back()].current;
}

KeyedPlaceSorter::KeyedPlaceSorter(std::size_t memory)
    : capacity_(std::max<std::size_t>(1, memory / 2 / sizeof(KeyedPlace))), memory_(memory) {}

void KeyedPlaceSorter::MakeRoom() {
  if (gathered_.size() < capacity_) {
    gathered_.reserve(capacity_);
    return;
  }
  if (!file_) file_ = std::make_unique<SpillFile>();
  gathered_ = behind_.Hand(std::move(gathered_));
  gathered_.reserve(capacity_);
}

void KeyedPlaceSorter::SortAndWrite(std::vector<KeyedPlace>& run) {
  const std::size_t slices =
      buffer_sizes::kThreads ? std::clamp<std::size_t>(run.size() / kLeastSliced, 1, kSlices) : 1;
  std::array<std::size_t, kSlices + 1> bounds{};
  for (std::size_t s = 0; s <= slices; ++s) bounds[s] = run.size() * s / slices;
  const auto sort_slice = [&](std::size_t s) {
    std::sort(run.begin() + static_cast<std::ptrdiff_t>(bounds[s]),
              run.begin() + static_cast<std::ptrdiff_t>(bounds[s + 1]), Before);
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
      if (next[s] < bounds[s + 1] && (first == kSlices || Before(run[next[s]], run[next[first]]))) {
        first = s;
      }
    }
    const KeyedPlace& keyed = run[next[first]++];
    if (i % written.every == 0) written.samples.push_back(keyed.prefix);
    Pack(keyed, file_->Claim(kRecordSize));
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
        Pack(*keyed, merged->Claim(kRecordSize));
      }
    }
    merged->Flush();
    file_ = std::move(merged);
    runs_ = std::move(merged_runs);
  }
}

std::vector<KeyedPlaceRange> KeyedPlaceSorter::Ranges(std::size_t count) {
  count = std::max<std::size_t>(count, 1);
  std::vector<KeyedPlaceRange> ranges;
  if (!file_) {
    std::sort(gathered_.begin(), gathered_.end(), Before);
    const std::size_t parts = std::clamp<std::size_t>(gathered_.size() / kLeastInRange, 1, count);
    std::size_t first = 0;
    for (std::size_t p = 1; p <= parts; ++p) {
      // A range starts where the one before ended, which may be past its own share.
      std::size_t last =
          std::max(first, p == parts ? gathered_.size() : gathered_.size() * p / parts);
      // The places of one prefix stay in one range.
      while (last < gathered_.size() && last > first &&
             gathered_[last].prefix == gathered_[last - 1].prefix) {
        ++last;
      }
      if (last > first) ranges.emplace_back(gathered_, first, last);
      first = last;
    }
    if (ranges.empty()) ranges.emplace_back(gathered_, 0, 0);
    return ranges;
  }
  // The last run, after the one handed over before it, is sorted and written here.
  behind_.Finish();
  if (!gathered_.empty()) SortAndWrite(gathered_);
  std::vector<KeyedPlace>().swap(gathered_);
  MergeRounds();
  // The ranges' bounds are taken from the samples of every run, in order: each range then
  // holds about as many keyed places as the next, whatever order the entries came in.
  std::vector<EntryKey::Prefix> samples;
  for (const KeyedPlaceRun& run : runs_)
    samples.insert(samples.end(), run.samples.begin(), run.samples.end());
  std::sort(samples.begin(), samples.end());
  std::vector<EntryKey::Prefix> bounds;
  for (std::size_t p = 1; p < count; ++p) {
    const EntryKey::Prefix& bound = samples[samples.size() * p / count];
    if (bounds.empty() ? !(bound == samples.front()) : bounds.back() < bound) {
      bounds.push_back(bound);
    }
  }
  const std::size_t memory = memory_ / 4 / (bounds.size() + 1);
  for (std::size_t b = 0; b <= bounds.size(); ++b) {
    ranges.emplace_back(*file_, runs_, b == 0 ? nullptr : &bounds[b - 1],
                        b == bounds.size() ? nullptr : &bounds[b], memory);
  }
  return ranges;
}

}  // namespace vorn
