#include "curate/external_sort.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "platform/system_calls.h"

namespace vorn {

// The runs of a file merged into one order, a buffer of records for each run. The entry
// handed out is the current one of its run's reader, which moves on at the next call.
class ExternalSorter::Merge {
 public:
  Merge(const SpillFile& file, const std::vector<SpilledRun>& runs, const EntryKey& key)
      : file_(file), key_(key) {
    readers_.reserve(runs.size());
    for (const SpilledRun& run : runs) {
      Reader& reader = readers_.emplace_back();
      reader.next_offset = run.offset;
      reader.left_in_file = run.count;
      if (Advance(reader)) heap_.push_back(readers_.size() - 1);
    }
    std::make_heap(heap_.begin(), heap_.end(), After{this});
  }

  const SortedEntry* Next() {
    if (handed_out_) {
      handed_out_ = false;
      if (Advance(readers_[heap_.back()])) {
        std::push_heap(heap_.begin(), heap_.end(), After{this});
      } else {
        heap_.pop_back();
      }
    }
    if (heap_.empty()) return nullptr;
    std::pop_heap(heap_.begin(), heap_.end(), After{this});
    handed_out_ = true;
    return &readers_[heap_.back()].current;
  }

 private:
  static constexpr std::size_t kBufferedRecords = 128;

  struct Reader {
    std::unique_ptr<char[]> buffer =
        std::make_unique_for_overwrite<char[]>(kBufferedRecords * kSpilledRecordSize);
    std::size_t buffered = 0;  // records in the buffer
    std::size_t at = 0;        // the next of them
    std::uint64_t next_offset = 0;
    std::uint64_t left_in_file = 0;  // records of the run not yet read into the buffer
    SortedEntry current;
    EntryKey::Prefix prefix;
  };

  // The reader's next record made current; false at the end of its run.
  bool Advance(Reader& reader) {
    if (reader.at == reader.buffered) {
      if (reader.left_in_file == 0) return false;
      const auto count =
          static_cast<std::size_t>(std::min<std::uint64_t>(reader.left_in_file, kBufferedRecords));
      file_.ReadAt(reader.buffer.get(), count * kSpilledRecordSize, reader.next_offset);
      reader.next_offset += count * kSpilledRecordSize;
      reader.left_in_file -= count;
      reader.buffered = count;
      reader.at = 0;
    }
    UnpackSpilled(reader.buffer.get() + reader.at++ * kSpilledRecordSize, reader.current);
    reader.prefix = key_.PrefixOf(reader.current.entry);
    return true;
  }

  // The heap's order: the reader whose current entry comes first on top.
  struct After {
    const Merge* merge;
    bool operator()(std::size_t a, std::size_t b) const noexcept {
      const Reader& x = merge->readers_[a];
      const Reader& y = merge->readers_[b];
      return Before(y.prefix, y.current.place, x.prefix, x.current.place,
                    [&] { return merge->key_.Compare(y.current.entry, x.current.entry); });
    }
  };

  const SpillFile& file_;
  const EntryKey& key_;
  std::vector<Reader> readers_;
  std::vector<std::size_t> heap_;  // the readers with entries left; the last handed out last
  bool handed_out_ = false;
};

std::size_t ExternalSorter::DefaultMemory() {
  if (const char* const setting = sys::Environment("VORN_SORT_MEMORY")) {
    std::size_t bytes = 0;
    const std::string_view text(setting);
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    if (failure == std::errc() && end == text.data() + text.size() && bytes > 0) return bytes;
  }
  return kDefaultMemory;
}

ExternalSorter::ExternalSorter(EntryKey key, std::optional<std::size_t> memory)
    : key_(std::move(key)),
      capacity_(std::max<std::size_t>(
          1, memory.value_or(DefaultMemory()) / 2 / (sizeof(SortedEntry) + sizeof(RunItem)))) {}

ExternalSorter::~ExternalSorter() = default;

void ExternalSorter::MakeRoom() {
  if (gathered_.size() >= capacity_) {
    SpillGathered();
  } else {
    gathered_.reserve(capacity_);
  }
}

void ExternalSorter::SpillGathered() {
  if (!spiller_) spiller_ = std::make_unique<RunSpiller>(key_);
  gathered_ = spiller_->Spill(std::move(gathered_));
  ++spilled_runs_;
  gathered_.reserve(capacity_);
}

void ExternalSorter::MergeRounds() {
  while (runs_.size() > kMostMerged) {
    auto merged = std::make_unique<SpillFile>();
    std::vector<SpilledRun> merged_runs;
    for (std::size_t first = 0; first < runs_.size(); first += kMostMerged) {
      const std::size_t last = std::min(first + kMostMerged, runs_.size());
      Merge round(*file_,
                  {runs_.begin() + static_cast<std::ptrdiff_t>(first),
                   runs_.begin() + static_cast<std::ptrdiff_t>(last)},
                  key_);
      SpilledRun run{merged->size(), 0};
      while (const SortedEntry* sorted = round.Next()) {
        PackSpilled(*sorted, merged->Claim(kSpilledRecordSize));
        ++run.count;
      }
      merged_runs.push_back(run);
    }
    merged->Flush();
    file_ = std::move(merged);
    runs_ = std::move(merged_runs);
  }
}

void ExternalSorter::Seal() {
  if (sealed_) return;
  sealed_ = true;
  if (!spiller_) {
    OrderRun(key_, gathered_, order_);
    return;
  }
  if (!gathered_.empty()) SpillGathered();
  // What gathered them is not needed again: its memory is the next sort's.
  std::vector<SortedEntry>().swap(gathered_);
  file_ = spiller_->Finish();
  runs_ = spiller_->runs();
  spiller_.reset();
  MergeRounds();
  merge_ = std::make_unique<Merge>(*file_, runs_, key_);
}

const SortedEntry* ExternalSorter::Next() {
  Seal();
  if (merge_) return merge_->Next();
  if (next_gathered_ == order_.size()) return nullptr;
  return &gathered_[order_[next_gathered_++].index];
}

}  // namespace vorn
