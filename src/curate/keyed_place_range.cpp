// The merge of a sort's runs of keyed places, in ranges of prefixes (KeyedPlaceRange of
// keyed_place_sort.h).
#include <algorithm>
#include <cstring>

#include "curate/keyed_place_sort.h"

namespace vorn {

namespace {

constexpr std::size_t kRecordSize = kKeyedPlaceRecord;
// Records a read of a run brings in, at least and at most: a merge reads from each of its
// runs in turn, and buffers that together stay in the processor's cache serve it best.
constexpr std::size_t kFewestBuffered = 64;
constexpr std::size_t kMostBuffered = 512;

}  // namespace

// Covers the places from first up to but not including last. The vector is kept by pointer, so it
// must outlive the range and stay sorted. SeekTo narrows last_, while end_ keeps the original end
// for later seeks.
KeyedPlaceRange::KeyedPlaceRange(const std::vector<PackedPlace>& gathered, std::size_t first,
                                 std::size_t last)
    : gathered_(&gathered), next_(first), last_(last), end_(last) {}

// Takes in prefixes from low up to but not including high, a null bound being open. The file and
// the runs are kept by pointer and must outlive the range; high is copied.
KeyedPlaceRange::KeyedPlaceRange(const SpillFile& file, const std::vector<KeyedPlaceRun>& runs,
                                 const EntryKey::Prefix* low, const EntryKey::Prefix* high,
                                 std::size_t memory)
    : file_(&file),
      runs_(&runs),
      high_(high != nullptr ? std::make_unique<EntryKey::Prefix>(*high) : nullptr) {
  // Each run gets an even share of the memory, but never fewer than 64 records, so with many runs
  // the buffers together can take more than `memory`.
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
    // A run with nothing in the range stays out of the heap, but its reader keeps the record it
    // stopped at, which a later SeekTo may want.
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
  // Starts one sample early, because records equal to low may lie before the first sample that
  // reaches it. With a sample every 100 records and low equal to the one at 200, two samples are
  // before it and the start is 100.
  return samples_before > 0 ? (samples_before - 1) * run.every : 0;
}

void KeyedPlaceRange::Jump(Reader& reader, const KeyedPlaceRun& run,
                           const EntryKey::Prefix& low) const {
  const std::uint64_t start = StartBefore(run, low);
  reader.next_offset = run.offset + start * kRecordSize;
  reader.left = run.count - start;
  // Counted from the run's start, with the records jumped over, so that SeekTo can compare it with
  // StartBefore. The empty buffer makes the next Step read at the new offset; until then `current`
  // is still the old record.
  reader.consumed = start;
  reader.buffered = 0;
  reader.at = 0;
}

bool KeyedPlaceRange::After(std::size_t a, std::size_t b) const noexcept {
  // The arguments are swapped because the standard heap keeps its greatest element in front, and
  // the earliest record is wanted there.
  return kKeyedBefore(readers_[b].current, readers_[a].current);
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
  UnpackRecord(reader.buffer.get() + reader.at++ * kRecordSize, reader.current);
  ++reader.consumed;
  reader.has_current = true;
  return true;
}

bool KeyedPlaceRange::Advance(Reader& reader) {
  // False at the end of the run or at the upper bound. In the second case the record is already
  // read and has_current stays true.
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
  // The reader handed out last moves on only now, so the pointer given to the caller held until
  // this call. pop_heap had left its index at the back of heap_, where push_heap expects a new
  // element.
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

// Narrows the range to the places of one prefix. Prefixes must be sought in ascending order, as
// the search only goes forward from where reading stands.
void KeyedPlaceRange::SeekTo(const EntryKey::Prefix& prefix) {
  if (gathered_ != nullptr) {
    const auto first = gathered_->begin() + static_cast<std::ptrdiff_t>(std::min(next_, end_));
    const auto end = gathered_->begin() + static_cast<std::ptrdiff_t>(end_);
    const auto from = std::lower_bound(first, end, prefix, kPackedBeforePrefix);
    const auto to = std::find_if(
        from, end, [&](const PackedPlace& packed) { return packed.words != prefix.words; });
    // With no place of this prefix both ends are equal, and Next gives nullptr at once.
    next_ = static_cast<std::size_t>(from - gathered_->begin());
    last_ = static_cast<std::size_t>(to - gathered_->begin());
    return;
  }
  // The one handed out last is passed over first, as Next would.
  if (handed_out_) {
    handed_out_ = false;
    // Step rather than Advance, since the upper bound is about to be replaced and must not decide
    // anything here.
    Step(readers_[heap_.back()]);
  }
  // The range ends before the next prefix up: the words taken as one number.
  high_.reset();
  EntryKey::Prefix up = prefix;
  for (std::size_t w = up.words.size(); w-- > 0;) {
    // A word that wraps to 0 carries into the one before it: {5, 0, 7, max} becomes {5, 0, 8, 0}.
    // If all four wrap, no prefix is higher and the bound stays open.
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
      // Jumps only to a start not yet read; an earlier one would bring back records already
      // passed. With 150 consumed, a start of 300 is jumped to, while from a start of 100 the
      // reader just steps on.
      if (StartBefore(run, prefix) >= reader.consumed) Jump(reader, run, prefix);
      while (Step(reader) && reader.current.prefix < prefix) {
      }
      if (!reader.has_current) continue;
    }
    // A run already past the prefix is left out of this heap and keeps its record for a later
    // seek.
    if (high_ == nullptr || reader.current.prefix < *high_) heap_.push_back(r);
  }
  std::make_heap(heap_.begin(), heap_.end(),
                 [this](std::size_t a, std::size_t b) { return After(a, b); });
}

}  // namespace vorn
