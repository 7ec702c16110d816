#include "curate/pairing_windows.h"

#include <algorithm>
#include <functional>

namespace vorn {

void PairingWindows::Pair(KeyLeftovers& olds, KeyLeftovers& news, ListDifferences& told) {
  Window& old_window = windows_[0];
  Window& new_window = windows_[1];
  for (Window& window : windows_) window.entries.clear();
  olds.Seal();
  news.Seal();
  for (;;) {
    Fill(old_window, olds);
    Fill(new_window, news);
    if (old_window.entries.empty() || new_window.entries.empty()) break;
    Measure();
    Match();
    Keep(olds.ended(), news.ended(), told);
    if (olds.ended() && news.ended()) {
      for (std::size_t o = 0; o < old_window.entries.size(); ++o) {
        if (!old_window.paired[o]) told.Removed(old_window.entries[o], false);
      }
      for (std::size_t n = 0; n < new_window.entries.size(); ++n) {
        if (!new_window.paired[n]) told.Added(new_window.entries[n], false);
      }
      return;
    }
    Compact();
  }
  // One side is used up: what is left of the other has nothing to pair with.
  for (const SortedEntry& entry : old_window.entries) told.Removed(entry, false);
  while (const SortedEntry* entry = olds.Next()) told.Removed(*entry, false);
  for (const SortedEntry& entry : new_window.entries) told.Added(entry, false);
  while (const SortedEntry* entry = news.Next()) told.Added(*entry, false);
}

void PairingWindows::Fill(Window& window, KeyLeftovers& side) {
  while (window.entries.size() < kWindow) {
    const SortedEntry* const entry = side.Next();
    if (entry == nullptr) return;
    window.entries.push_back(*entry);
  }
}

std::uint16_t PairingWindows::Numbered(std::string_view value, std::uint16_t& next) {
  const std::size_t hash = std::hash<std::string_view>{}(value);
  for (std::size_t at = hash % kSlots;; at = (at + 1) % kSlots) {
    Slot& slot = slots_[at];
    if (slot.numbering != numbering_) {
      slot = {numbering_, next, hash, value};
      return next++;
    }
    if (slot.hash == hash && slot.value == value) return slot.id;
  }
}

void PairingWindows::Measure() {
  Window& olds = windows_[0];
  Window& news = windows_[1];
  const std::size_t old_count = olds.entries.size();
  const std::size_t new_count = news.entries.size();
  for (std::size_t column = 0; column < kColumnCount; ++column) {
    // A new numbering empties every slot; after as many as the count holds, so does this.
    if (++numbering_ == 0) {
      slots_.fill(Slot{});
      numbering_ = 1;
    }
    std::uint16_t next = 0;
    for (Window* window : {&olds, &news}) {
      for (std::size_t i = 0; i < window->entries.size(); ++i) {
        window->ids[column][i] =
            Numbered(ComparedOf(window->entries[i].entry, column, sameness_), next);
      }
    }
  }
  for (std::size_t o = 0; o < old_count; ++o) {
    unsigned char* const row = &alike_[o * kWindow];
    std::fill(row, row + new_count, 0);
    for (std::size_t column = 0; column < kColumnCount; ++column) {
      const std::uint16_t id = olds.ids[column][o];
      const std::uint16_t* const ids = news.ids[column].data();
      for (std::size_t n = 0; n < new_count; ++n) row[n] += ids[n] == id ? 1 : 0;
    }
  }
}

void PairingWindows::Match() {
  Window& olds = windows_[0];
  Window& news = windows_[1];
  const std::size_t old_count = olds.entries.size();
  const std::size_t new_count = news.entries.size();
  // The cells sorted by likeness, the most alike first, each likeness's in the order of
  // their old entries, then their new ones: the order pairs are taken in.
  std::array<std::size_t, kColumnCount + 2> starts{};
  for (std::size_t o = 0; o < old_count; ++o) {
    for (std::size_t n = 0; n < new_count; ++n) ++starts[kColumnCount - Alike(o, n) + 1];
  }
  for (std::size_t level = 1; level < starts.size(); ++level) starts[level] += starts[level - 1];
  for (std::size_t o = 0; o < old_count; ++o) {
    for (std::size_t n = 0; n < new_count; ++n) {
      cells_[starts[kColumnCount - Alike(o, n)]++] = static_cast<std::uint16_t>(o * kWindow + n);
    }
  }
  olds.paired.assign(old_count, false);
  news.paired.assign(new_count, false);
  pairs_.clear();
  const std::size_t most = std::min(old_count, new_count);
  for (std::size_t c = 0; c < old_count * new_count && pairs_.size() < most; ++c) {
    const std::size_t o = cells_[c] / kWindow;
    const std::size_t n = cells_[c] % kWindow;
    if (olds.paired[o] || news.paired[n]) continue;
    olds.paired[o] = true;
    news.paired[n] = true;
    pairs_.emplace_back(static_cast<std::uint8_t>(o), static_cast<std::uint8_t>(n));
  }
}

void PairingWindows::Keep(bool old_ended, bool new_ended, ListDifferences& told) {
  Window& olds = windows_[0];
  Window& news = windows_[1];
  constexpr std::size_t kHalf = kWindow / 2;
  kept_.assign(pairs_.size(), false);
  std::size_t kept = 0;
  for (std::size_t p = 0; p < pairs_.size(); ++p) {
    const auto [o, n] = pairs_[p];
    if ((old_ended || o < kHalf) && (new_ended || n < kHalf)) {
      kept_[p] = true;
      ++kept;
    }
  }
  const std::size_t least = std::min(pairs_.size(), kWindow / 4);
  for (std::size_t p = 0; p < pairs_.size() && kept < least; ++p) {
    if (!kept_[p]) {
      kept_[p] = true;
      ++kept;
    }
  }
  // The windows' marks from here: paired by a pair kept.
  olds.paired.assign(olds.entries.size(), false);
  news.paired.assign(news.entries.size(), false);
  std::size_t told_pairs = 0;
  for (std::size_t p = 0; p < pairs_.size(); ++p) {
    if (!kept_[p]) continue;
    pairs_[told_pairs++] = pairs_[p];
    olds.paired[pairs_[p].first] = true;
    news.paired[pairs_[p].second] = true;
  }
  pairs_.resize(told_pairs);
  std::sort(pairs_.begin(), pairs_.end());
  for (const auto& [o, n] : pairs_) {
    const SortedEntry& old_entry = olds.entries[o];
    const SortedEntry& new_entry = news.entries[n];
    told.Changed(old_entry, new_entry, ChangedBetween(old_entry.entry, new_entry.entry, sameness_));
  }
}

void PairingWindows::Compact() {
  for (Window& window : windows_) {
    std::size_t left = 0;
    for (std::size_t i = 0; i < window.entries.size(); ++i) {
      if (!window.paired[i]) window.entries[left++] = window.entries[i];
    }
    window.entries.resize(left);
  }
}

}  // namespace vorn
