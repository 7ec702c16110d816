#include "curate/difference_log.h"

#include <algorithm>
#include <cstring>

namespace vorn {

DifferenceLog::DifferenceLog(std::size_t memory)
    : capacity_(std::max<std::size_t>(1, memory / kRecordSize)) {}

void DifferenceLog::Keep(Kind kind, const SortedEntry* old_entry, const SortedEntry* new_entry,
                         ChangedColumns columns) {
  char* record = nullptr;
  if (kept_.size() < capacity_ * kRecordSize) {
    kept_.resize(kept_.size() + kRecordSize);
    record = kept_.data() + kept_.size() - kRecordSize;
  } else {
    if (!file_) file_ = std::make_unique<SpillFile>();
    record = file_->Claim(kRecordSize);
    ++spilled_;
  }
  std::memset(record, 0, kRecordSize);
  record[0] = kind;
  if (old_entry != nullptr) PackSpilled(*old_entry, record + 1);
  if (new_entry != nullptr) PackSpilled(*new_entry, record + 1 + kSpilledRecordSize);
  const auto bits = static_cast<std::uint16_t>(columns.to_ulong());
  std::memcpy(record + 1 + 2 * kSpilledRecordSize, &bits, 2);
}

void DifferenceLog::Tell(const char* record, ListDifferences& differences) {
  const char kind = record[0];
  const bool removed = kind == kRemoved || kind == kRemovedKeyless;
  const bool added = kind == kAdded || kind == kAddedKeyless;
  if (!added) UnpackSpilled(record + 1, old_entry_);
  if (!removed) UnpackSpilled(record + 1 + kSpilledRecordSize, new_entry_);
  if (removed) {
    differences.Removed(old_entry_, kind == kRemovedKeyless);
  } else if (added) {
    differences.Added(new_entry_, kind == kAddedKeyless);
  } else {
    std::uint16_t bits = 0;
    std::memcpy(&bits, record + 1 + 2 * kSpilledRecordSize, 2);
    differences.Changed(old_entry_, new_entry_, ChangedColumns(bits));
  }
}

void DifferenceLog::Replay(ListDifferences& differences) {
  for (std::size_t at = 0; at < kept_.size(); at += kRecordSize)
    Tell(kept_.data() + at, differences);
  std::vector<char>().swap(kept_);
  if (!file_) return;
  file_->Flush();
  constexpr std::size_t kRead = 256;
  std::vector<char> read(kRead * kRecordSize);
  for (std::uint64_t done = 0; done < spilled_;) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(spilled_ - done, kRead));
    file_->ReadAt(read.data(), count * kRecordSize, done * kRecordSize);
    for (std::size_t i = 0; i < count; ++i) Tell(read.data() + i * kRecordSize, differences);
    done += count;
  }
  file_.reset();
  spilled_ = 0;
}

}  // namespace vorn
