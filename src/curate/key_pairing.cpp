#include "curate/key_pairing.h"

#include <algorithm>
#include <memory>

namespace vorn {

void KeyPairing::Begin(bool keyless, bool paired_before) noexcept {
  differed_ = false;
  keyless_ = keyless;
  same_ = paired_before ? 1 : 0;
}

void KeyPairing::Same() noexcept {
  ++counts_.same;
  ++same_;
}

void KeyPairing::End() {
  KeyLeftovers& olds = left_[0];
  KeyLeftovers& news = left_[1];
  Counting told(*this);
  if (keyless_) {
    // Entries without a key pair with none.
    olds.Seal();
    news.Seal();
    while (const SortedEntry* entry = olds.Next()) told.Removed(*entry, true);
    while (const SortedEntry* entry = news.Next()) told.Added(*entry, true);
  } else if (olds.size() <= 1 && news.size() <= 1) {
    // Nearly every key that differs holds one entry each side, or one side's only.
    if (olds.size() == 1 && news.size() == 1) {
      told.Changed(olds.front(), news.front(),
                   ChangedBetween(olds.front().entry, news.front().entry, sameness_));
    } else if (olds.size() == 1) {
      told.Removed(olds.front(), false);
    } else if (news.size() == 1) {
      told.Added(news.front(), false);
    }
  } else {
    if (!windows_) windows_ = std::make_unique<PairingWindows>(sameness_);
    windows_->Pair(olds, news, told);
  }
  if (!keyless_ && differed_ && (same_ + olds.size() > 1 || same_ + news.size() > 1)) {
    ++counts_.repeated_keys;
  }
  olds.Clear();
  news.Clear();
}

void KeyPairing::Counting::Removed(const SortedEntry& old_entry, bool keyless) {
  ++pairing_.counts_.removed;
  pairing_.differed_ = true;
  pairing_.differences_.Removed(old_entry, keyless);
}

void KeyPairing::Counting::Added(const SortedEntry& new_entry, bool keyless) {
  ++pairing_.counts_.added;
  pairing_.differed_ = true;
  pairing_.differences_.Added(new_entry, keyless);
}

void KeyPairing::Counting::Changed(const SortedEntry& old_entry, const SortedEntry& new_entry,
                                   ChangedColumns columns) {
  ++pairing_.counts_.changed;
  pairing_.differed_ = true;
  pairing_.differences_.Changed(old_entry, new_entry, columns);
}

HeldKeySide::HeldKeySide(std::vector<SortedEntry>& entries, Sameness sameness)
    : entries_(entries), order_(entries.size()) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    order_[i] = {ContentHash(entries[i].entry, sameness), i};
  }
  std::sort(order_.begin(), order_.end(), [&](const Item& a, const Item& b) {
    if (a.tie != b.tie) return a.tie < b.tie;
    const int order = CompareContent(entries[a.index].entry, entries[b.index].entry, sameness);
    if (order != 0) return order < 0;
    return entries[a.index].place < entries[b.index].place;
  });
}

}  // namespace vorn
