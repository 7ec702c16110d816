#include "curate/external_sort.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "platform/buffer_sizes.h"
#include "platform/system_calls.h"

namespace vorn {

std::size_t ExternalSorter::DefaultMemory() {
  if (const char* const setting = sys::Environment("VORN_SORT_MEMORY")) {
    std::size_t bytes = 0;
    const std::string_view text(setting);
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    if (failure == std::errc() && end == text.data() + text.size() && bytes > 0) return bytes;
  }
  return kDefaultMemory;
}

ExternalSorter::ExternalSorter(EntryOrder order, std::optional<std::size_t> memory)
    : order_(std::move(order)),
      memory_(memory.value_or(DefaultMemory())),
      merge_memory_(memory_ / 4 * 3),
      capacity_(std::max<std::size_t>(1, memory_ / 2 / (sizeof(SortedEntry) + sizeof(RunItem)))) {}

ExternalSorter::ExternalSorter(EntryOrder order, std::size_t memory, std::size_t merge_memory)
    : ExternalSorter(std::move(order), memory) {
  merge_memory_ = merge_memory;
}

ExternalSorter::~ExternalSorter() {
  // The merges read the files: they end first.
  grouped_merge_.reset();
  merge_.reset();
  ReleaseSpillFiles(files_);
}

void ExternalSorter::MakeRoom() {
  if (gathered_.size() >= capacity_) {
    SpillRun();
  } else {
    gathered_.reserve(capacity_);
  }
}

void ExternalSorter::SpillRun() {
  if (!spiller_) spiller_ = std::make_unique<RunSpiller>(order_);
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
      RunMerge round({runs_.begin() + static_cast<std::ptrdiff_t>(first),
                      runs_.begin() + static_cast<std::ptrdiff_t>(last)},
                     order_, MergeMemory());
      SpilledRun run{merged.get(), merged->size(), 0};
      while (const SortedEntry* sorted = round.Next()) {
        PackSpilled(*sorted, merged->Claim(kSpilledRecordSize));
        ++run.count;
      }
      merged_runs.push_back(run);
    }
    merged->Flush();
    ReleaseSpillFiles(files_);
    files_.push_back(std::move(merged));
    runs_ = std::move(merged_runs);
  }
}

void ExternalSorter::SpillGathered() {
  const std::size_t taken = gathered_.size() * (sizeof(SortedEntry) + sizeof(RunItem));
  if (sealed_ || !files_.empty()) return;
  if (!spiller_ && (gathered_.empty() || taken < memory_ / 8)) return;
  if (!gathered_.empty()) SpillRun();
  // What gathered them is not needed again: its memory is the next sort's.
  std::vector<SortedEntry>().swap(gathered_);
  files_ = spiller_->Finish();
  runs_ = spiller_->runs();
  spiller_.reset();
}

void ExternalSorter::Seal() {
  if (sealed_) return;
  if (spiller_) SpillGathered();
  sealed_ = true;
  if (files_.empty()) {
    items_.resize(gathered_.size());
    OrderRun(order_, gathered_, items_, 0, items_.size());
    return;
  }
  MergeRounds();
  if (buffer_sizes::kThreads && runs_.size() >= 16) {
    grouped_merge_ = std::make_unique<GroupedRunMerge>(runs_, order_, MergeMemory());
    if (!grouped_merge_->running()) grouped_merge_.reset();
  }
  if (!grouped_merge_) merge_ = std::make_unique<RunMerge>(runs_, order_, MergeMemory());
}

const SortedEntry* ExternalSorter::Next() {
  Seal();
  if (grouped_merge_) return grouped_merge_->Next();
  if (merge_) return merge_->Next();
  if (next_gathered_ == items_.size()) return nullptr;
  return &gathered_[items_[next_gathered_++].index];
}

const EntryKey::Prefix& ExternalSorter::prefix() const noexcept {
  if (grouped_merge_) return grouped_merge_->prefix();
  if (merge_) return merge_->prefix();
  return items_[next_gathered_ - 1].prefix;
}

std::uint64_t ExternalSorter::tie() const noexcept {
  if (grouped_merge_) return grouped_merge_->tie();
  if (merge_) return merge_->tie();
  return 0;
}

}  // namespace vorn
