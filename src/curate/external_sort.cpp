#include "curate/external_sort.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/system_calls.h"

namespace vorn {

namespace {

// An entry as a run holds it in the file: the entry, its input, number and place, with no
// padding between them.
constexpr std::size_t kRecordSize = kEntrySize + 4 + 8 + 8;

void Pack(const SortedEntry& sorted, char* record) noexcept {
  std::memcpy(record, sorted.entry.bytes.data(), kEntrySize);
  std::memcpy(record + kEntrySize, &sorted.input, 4);
  std::memcpy(record + kEntrySize + 4, &sorted.number, 8);
  std::memcpy(record + kEntrySize + 12, &sorted.place, 8);
}

void Unpack(const char* record, SortedEntry& sorted) noexcept {
  std::memcpy(sorted.entry.bytes.data(), record, kEntrySize);
  std::memcpy(&sorted.input, record + kEntrySize, 4);
  std::memcpy(&sorted.number, record + kEntrySize + 4, 8);
  std::memcpy(&sorted.place, record + kEntrySize + 12, 8);
}

std::size_t MemoryBound(std::optional<std::size_t> memory) {
  if (memory) return *memory;
  if (const char* const setting = sys::Environment("VORN_SORT_MEMORY")) {
    std::size_t bytes = 0;
    const std::string_view text(setting);
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    if (failure == std::errc() && end == text.data() + text.size() && bytes > 0) return bytes;
  }
  return ExternalSorter::kDefaultMemory;
}

}  // namespace

// An entry gathered, by where it stands and the start of its key.
struct ExternalSorter::Item {
  EntryKey::Prefix prefix;
  std::uint64_t place;
  std::uint32_t index;
};

namespace {

// Whether an entry of `a_prefix` and `a_place` comes before one of `b_prefix` and `b_place`
// by the key (`compare` of the entries when the prefixes cannot tell), then by place.
template <typename CompareEntries>
bool Before(const EntryKey::Prefix& a_prefix, std::uint64_t a_place,
            const EntryKey::Prefix& b_prefix, std::uint64_t b_place,
            const CompareEntries& compare) {
  if (!(a_prefix == b_prefix)) return a_prefix < b_prefix;
  if (!(a_prefix.whole && b_prefix.whole)) {
    const int order = compare();
    if (order != 0) return order < 0;
  }
  return a_place < b_place;
}

}  // namespace

// The runs of a file merged into one order, a buffer of records for each run.
class ExternalSorter::Merge {
 public:
  Merge(const SpillFile& file, const std::vector<Run>& runs, const EntryKey& key)
      : file_(file), key_(key) {
    readers_.reserve(runs.size());
    for (const Run& run : runs) {
      Reader& reader = readers_.emplace_back();
      reader.next_offset = run.offset;
      reader.left_in_file = run.count;
      if (Advance(reader)) heap_.push_back(readers_.size() - 1);
    }
    std::make_heap(heap_.begin(), heap_.end(), After{this});
  }

  const SortedEntry* Next() {
    if (heap_.empty()) return nullptr;
    std::pop_heap(heap_.begin(), heap_.end(), After{this});
    Reader& reader = readers_[heap_.back()];
    out_ = reader.current;
    if (Advance(reader)) {
      std::push_heap(heap_.begin(), heap_.end(), After{this});
    } else {
      heap_.pop_back();
    }
    return &out_;
  }

 private:
  static constexpr std::size_t kBufferedRecords = 256;

  struct Reader {
    std::unique_ptr<char[]> buffer =
        std::make_unique_for_overwrite<char[]>(kBufferedRecords * kRecordSize);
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
      file_.ReadAt(reader.buffer.get(), count * kRecordSize, reader.next_offset);
      reader.next_offset += count * kRecordSize;
      reader.left_in_file -= count;
      reader.buffered = count;
      reader.at = 0;
    }
    Unpack(reader.buffer.get() + reader.at++ * kRecordSize, reader.current);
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
  std::vector<std::size_t> heap_;
  SortedEntry out_;
};

ExternalSorter::ExternalSorter(EntryKey key, std::optional<std::size_t> memory)
    : key_(std::move(key)),
      capacity_(
          std::max<std::size_t>(1, MemoryBound(memory) / (sizeof(SortedEntry) + sizeof(Item)))) {}

ExternalSorter::~ExternalSorter() = default;

void ExternalSorter::Add(const ListRecord& entry, std::uint32_t input, std::uint64_t number,
                         std::optional<std::uint64_t> place) {
  if (gathered_.size() == capacity_) SpillGathered();
  if (gathered_.capacity() < capacity_) gathered_.reserve(capacity_);
  gathered_.push_back({entry, input, number, place.value_or(added_)});
  ++added_;
}

void ExternalSorter::SortGathered() {
  order_.clear();
  order_.reserve(gathered_.size());
  for (std::size_t i = 0; i < gathered_.size(); ++i) {
    order_.push_back(
        {key_.PrefixOf(gathered_[i].entry), gathered_[i].place, static_cast<std::uint32_t>(i)});
  }
  std::sort(order_.begin(), order_.end(), [this](const Item& a, const Item& b) {
    return Before(a.prefix, a.place, b.prefix, b.place,
                  [&] { return key_.Compare(gathered_[a.index].entry, gathered_[b.index].entry); });
  });
}

void ExternalSorter::SpillGathered() {
  SortGathered();
  if (!file_) file_ = std::make_unique<SpillFile>();
  runs_.push_back({file_->size(), gathered_.size()});
  std::array<char, kRecordSize> record{};
  for (const Item& item : order_) {
    Pack(gathered_[item.index], record.data());
    file_->Append(record.data(), record.size());
  }
  ++spilled_runs_;
  gathered_.clear();
  order_.clear();
}

void ExternalSorter::MergeRounds() {
  while (runs_.size() > kMostMerged) {
    auto merged = std::make_unique<SpillFile>();
    std::vector<Run> merged_runs;
    std::array<char, kRecordSize> record{};
    for (std::size_t first = 0; first < runs_.size(); first += kMostMerged) {
      const std::size_t last = std::min(first + kMostMerged, runs_.size());
      Merge round(*file_,
                  {runs_.begin() + static_cast<std::ptrdiff_t>(first),
                   runs_.begin() + static_cast<std::ptrdiff_t>(last)},
                  key_);
      Run run{merged->size(), 0};
      while (const SortedEntry* sorted = round.Next()) {
        Pack(*sorted, record.data());
        merged->Append(record.data(), record.size());
        ++run.count;
      }
      merged_runs.push_back(run);
    }
    merged->Flush();
    file_ = std::move(merged);
    runs_ = std::move(merged_runs);
  }
}

const SortedEntry* ExternalSorter::Next() {
  if (!sealed_) {
    sealed_ = true;
    if (runs_.empty()) {
      SortGathered();
    } else {
      if (!gathered_.empty()) SpillGathered();
      // What gathered them is not needed again: its memory is the next sort's.
      std::vector<SortedEntry>().swap(gathered_);
      std::vector<Item>().swap(order_);
      file_->Flush();
      MergeRounds();
      merge_ = std::make_unique<Merge>(*file_, runs_, key_);
    }
  }
  if (merge_) return merge_->Next();
  if (next_gathered_ == order_.size()) return nullptr;
  return &gathered_[order_[next_gathered_++].index];
}

}  // namespace vorn
