#include "curate/key_leftovers.h"

#include <algorithm>

namespace vorn {

namespace {

// What a sort of one key's leftovers takes: an eighth of the sort's bound, within these.
constexpr std::size_t kLeastSortMemory = std::size_t{64} * 1024;
constexpr std::size_t kMostSortMemory = std::size_t{2} * 1024 * 1024;
// Held entries' room kept from key to key: the rest given back after a key that held more.
constexpr std::size_t kKeptRoom = 256;

}  // namespace

KeyLeftovers::~KeyLeftovers() = default;

void KeyLeftovers::Spill() {
  const std::size_t memory =
      std::clamp(ExternalSorter::DefaultMemory() / 8, kLeastSortMemory, kMostSortMemory);
  sorted_ = std::make_unique<ExternalSorter>(EntryOrder(EntryKey::None()), memory, memory / 4 * 3);
  for (const SortedEntry& entry : held_) {
    sorted_->Add(entry.entry, entry.input, entry.number, entry.place);
  }
  held_.clear();
}

void KeyLeftovers::Sort(const SortedEntry& entry) {
  sorted_->Add(entry.entry, entry.input, entry.number, entry.place);
}

void KeyLeftovers::Seal() {
  taken_ = 0;
  next_ = 0;
  if (sorted_) {
    sorted_->Seal();
    return;
  }
  order_.resize(held_.size());
  for (std::size_t i = 0; i < held_.size(); ++i) order_[i] = {held_[i].place, i};
  std::sort(order_.begin(), order_.end());
}

const SortedEntry* KeyLeftovers::Next() {
  if (taken_ == count_) return nullptr;
  ++taken_;
  return sorted_ ? sorted_->Next() : &held_[order_[next_++].second];
}

void KeyLeftovers::Clear() {
  held_.clear();
  order_.clear();
  if (held_.capacity() > kKeptRoom) {
    std::vector<SortedEntry>().swap(held_);
    std::vector<std::pair<std::uint64_t, std::size_t>>().swap(order_);
  }
  sorted_.reset();
  count_ = 0;
  taken_ = 0;
  next_ = 0;
}

}  // namespace vorn
