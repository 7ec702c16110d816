#include "curate/keyed_place_sort.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/buffer_sizes.h"
#include "platform/buffer_thread.h"

namespace vorn {

namespace {

static_assert(sizeof(PackedPlace) == 40, "a packed place is its record, with no padding");
constexpr std::size_t kRecordSize = sizeof(PackedPlace);
constexpr std::uint64_t kWholeBit = PackedPlace::kWholeBit;

void Pack(const KeyedPlace& keyed, char* record) noexcept {
  const PackedPlace packed = PackedPlace::Of(keyed.prefix, keyed.place);
  std::memcpy(record, &packed, kRecordSize);
}

void Unpack(const char* record, KeyedPlace& keyed) noexcept {
  std::memcpy(keyed.prefix.words.data(), record, 32);
  std::uint64_t tagged = 0;
  std::memcpy(&tagged, record + 32, 8);
  keyed.prefix.whole = (tagged & kWholeBit) != 0;
  keyed.place = tagged & ~kWholeBit;
}

// Word by word, each compared once: these are the steps of every sort and merge.
bool WordsBefore(const std::array<std::uint64_t, 4>& a,
                 const std::array<std::uint64_t, 4>& b) noexcept {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

// Objects, not functions: std::sort then calls them in line.
constexpr auto Before = [](const KeyedPlace& a, const KeyedPlace& b) noexcept {
  for (std::size_t i = 0; i < a.prefix.words.size(); ++i) {
    if (a.prefix.words[i] != b.prefix.words[i]) return a.prefix.words[i] < b.prefix.words[i];
  }
  return a.place < b.place;
};
constexpr auto PackedBefore = [](const PackedPlace& a, const PackedPlace& b) noexcept {
  for (std::size_t i = 0; i < a.words.size(); ++i) {
    if (a.words[i] != b.words[i]) return a.words[i] < b.words[i];
  }
  return (a.tagged & ~kWholeBit) < (b.tagged & ~kWholeBit);
};
constexpr auto PackedBeforePrefix = [](const PackedPlace& packed,
                                       const EntryKey::Prefix& bound) noexcept {
  return WordsBefore(packed.words, bound.words);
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

KeyedPlaceRange::KeyedPlaceRange(const std::vector<PackedPlace>& gathered, std::size_t first,
                                 std::size_t last)
    : gathered_(&gathered), next_(first), last_(last), end_(last) {}

KeyedPlaceRange::KeyedPlaceRange(const SpillFile& file, const std::vector<KeyedPlaceRun>& runs,
                                 const EntryKey::Prefix* low, const EntryKey::Prefix* high,
                                 std::size_t memory)
    : file_(&file),
      runs_(&runs),
      high_(high != nullptr ? std::make_unique<EntryKey::Prefix>(*high) : nullptr) {
  const std::size_t capacity = std::clamp<std::size_t>(
      memory / std::max<std::size_t>(runs.size(), 1) / kRecordSize, kFewestBuffered, kMostBuffered);
  readers_.resize(runs.size());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    Reader& reader = readers_[r];
    reader.buffer = std::make_unique_for_overwrite<char[]>(capacity * kRecordSize);
    reader.capacity = capacity;
    if (low != nullptr) {
      Jump(reader, runs[r], *low);
    } else {
      reader.next_offset = runs[r].offset;
      reader.left = runs[r].count;
    }
    bool within = Advance(reader);
    while (within && low != nullptr && reader.current.prefix < *low) within = Advance(reader);
    if (within) heap_.push_back(r);
  }
  std::make_heap(heap_.begin(), heap_.end(),
                 [this](std::size_t a, std::size_t b) { return After(a, b); });
}

std::uint64_t KeyedPlaceRange::StartBefore(const KeyedPlaceRun& run, const EntryKey::Prefix& low) {
  const auto first_not_before = std::lower_bound(
      run.samples.begin(), run.samples.end(), low,
      [](const EntryKey::Prefix& sample, const EntryKey::Prefix& bound) { return sample < bound; });
  const auto samples_before = static_cast<std::uint64_t>(first_not_before - run.samples.begin());
  return samples_before > 0 ? (samples_before - 1) * run.every : 0;
}

void KeyedPlaceRange::Jump(Reader& reader, const KeyedPlaceRun& run,
                           const EntryKey::Prefix& low) const {
  const std::uint64_t start = StartBefore(run, low);
  reader.next_offset = run.offset + start * kRecordSize;
  reader.left = run.count - start;
  reader.consumed = start;
  reader.buffered = 0;
  reader.at = 0;
}

bool KeyedPlaceRange::After(std::size_t a, std::size_t b) const noexcept {
  return Before(readers_[b].current, readers_[a].current);
}

bool KeyedPlaceRange::Step(Reader& reader) {
  if (reader.at == reader.buffered) {
    if (reader.left == 0) {
      reader.has_current = false;
      return false;
    }
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(reader.left, reader.capacity));
    file_->ReadAt(reader.buffer.get(), count * kRecordSize, reader.next_offset);
    reader.next_offset += count * kRecordSize;
    reader.left -= count;
    reader.buffered = count;
    reader.at = 0;
  }
  Unpack(reader.buffer.get() + reader.at++ * kRecordSize, reader.current);
  ++reader.consumed;
  reader.has_current = true;
  return true;
}

bool KeyedPlaceRange::Advance(Reader& reader) {
  return Step(reader) && (high_ == nullptr || reader.current.prefix < *high_);
}

const KeyedPlace* KeyedPlaceRange::Next() {
  if (gathered_ != nullptr) {
    if (next_ == last_) return nullptr;
    const PackedPlace& packed = (*gathered_)[next_++];
    given_ = {packed.prefix(), packed.place()};
    return &given_;
  }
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

void KeyedPlaceRange::SeekTo(const EntryKey::Prefix& prefix) {
  if (gathered_ != nullptr) {
    const auto first = gathered_->begin() + static_cast<std::ptrdiff_t>(std::min(next_, end_));
    const auto end = gathered_->begin() + static_cast<std::ptrdiff_t>(end_);
    const auto from = std::lower_bound(first, end, prefix, PackedBeforePrefix);
    const auto to = std::find_if(
        from, end, [&](const PackedPlace& packed) { return packed.words != prefix.words; });
    next_ = static_cast<std::size_t>(from - gathered_->begin());
    last_ = static_cast<std::size_t>(to - gathered_->begin());
    return;
  }
  // The one handed out last is passed over first, as Next would.
  if (handed_out_) {
    handed_out_ = false;
    Step(readers_[heap_.back()]);
  }
  // The range ends before the next prefix up: the words taken as one number.
  high_.reset();
  EntryKey::Prefix up = prefix;
  for (std::size_t w = up.words.size(); w-- > 0;) {
    if (++up.words[w] != 0) {
      high_ = std::make_unique<EntryKey::Prefix>(up);
      break;
    }
  }
  heap_.clear();
  for (std::size_t r = 0; r < readers_.size(); ++r) {
    Reader& reader = readers_[r];
    if (!reader.has_current) continue;
    if (reader.current.prefix < prefix) {
      const KeyedPlaceRun& run = (*runs_)[r];
      if (StartBefore(run, prefix) >= reader.consumed) Jump(reader, run, prefix);
      while (Step(reader) && reader.current.prefix < prefix) {
      }
      if (!reader.has_current) continue;
    }
    if (high_ == nullptr || reader.current.prefix < *high_) heap_.push_back(r);
  }
  std::make_heap(heap_.begin(), heap_.end(),
                 [this](std::size_t a, std::size_t b) { return After(a, b); });
}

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
              run.begin() + static_cast<std::ptrdiff_t>(bounds[s + 1]), PackedBefore);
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
          (first == kSlices || PackedBefore(run[next[s]], run[next[first]]))) {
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
        Pack(*keyed, merged->Claim(kRecordSize));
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
    std::sort(gathered_.begin(), gathered_.end(), PackedBefore);
    return;
  }
  // The last run, after the one handed over before it, is sorted and written here.
  behind_.Finish();
  if (!gathered_.empty()) SortAndWrite(gathered_);
  std::vector<PackedPlace>().swap(gathered_);
  MergeRounds();
}

std::uint64_t KeyedPlaceSorter::size() const noexcept {
  std::uint64_t count = gathered_.size();
  for (const KeyedPlaceRun& run : runs_) count += run.count;
  return count;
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
                                     gathered_.end(), bounds[b], PackedBeforePrefix) -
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
