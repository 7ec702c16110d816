#include "curate/key_pairing.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace vorn {

namespace {

// The indices of a window's entries in the order of their places in their list.
void InOrderOfPlaces(const std::vector<SortedEntry>& entries, std::vector<std::size_t>& order) {
  order.resize(entries.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return entries[a].place < entries[b].place; });
}

}  // namespace

void KeyPairing::Begin(bool keyless, bool paired_before) noexcept {
  differed_ = false;
  keyless_ = keyless;
  old_count_ = paired_before ? 1 : 0;
  new_count_ = old_count_;
}

void KeyPairing::Same() noexcept {
  ++counts_.same;
  ++old_count_;
  ++new_count_;
}

void KeyPairing::Left(const SortedEntry& entry, Window& window) {
  const bool old = &window == &old_window_;
  ++(old ? old_count_ : new_count_);
  window.entries.push_back(entry);
  // Entries without a key pair with none: what a window holds of them waits for nothing.
  if (window.entries.size() == kWindow) PairWindows(old || keyless_, !old || keyless_);
}

void KeyPairing::End() {
  PairWindows(true, true);
  if (!keyless_ && differed_ && (old_count_ > 1 || new_count_ > 1)) ++counts_.repeated_keys;
}

void KeyPairing::PairWindows(bool old_full, bool new_full) {
  std::vector<SortedEntry>& olds = old_window_.entries;
  std::vector<SortedEntry>& news = new_window_.entries;
  // Nearly every key that differs holds one entry each side, or one side's only.
  if (olds.size() <= 1 && news.size() <= 1 && old_full && new_full) {
    if (!olds.empty() && !news.empty() && !keyless_) {
      ++counts_.changed;
      differed_ = true;
      differences_.Changed(olds[0], news[0],
                           ChangedBetween(olds[0].entry, news[0].entry, sameness_));
    } else {
      if (!olds.empty()) Removed(olds[0]);
      if (!news.empty()) Added(news[0]);
    }
    olds.clear();
    news.clear();
    return;
  }
  std::vector<std::size_t>& old_order = old_window_.order;
  std::vector<std::size_t>& new_order = new_window_.order;
  InOrderOfPlaces(olds, old_order);
  InOrderOfPlaces(news, new_order);
  old_window_.paired.assign(olds.size(), false);
  new_window_.paired.assign(news.size(), false);
  if (!olds.empty() && !news.empty() && !keyless_) {
    // The columns alike of every pair, then the pairs taken from the most alike down.
    std::vector<unsigned char>& alike = alike_;
    alike.resize(olds.size() * news.size());
    for (std::size_t o = 0; o < olds.size(); ++o) {
      for (std::size_t n = 0; n < news.size(); ++n) {
        alike[o * news.size() + n] = static_cast<unsigned char>(
            kColumnCount - ChangedBetween(olds[o].entry, news[n].entry, sameness_).count());
      }
    }
    std::vector<std::pair<std::size_t, std::size_t>>& pairs = pairs_;
    pairs.clear();
    const std::size_t most = std::min(olds.size(), news.size());
    for (std::size_t columns = kColumnCount + 1; columns-- > 0 && pairs.size() < most;) {
      for (const std::size_t o : old_order) {
        if (old_window_.paired[o]) continue;
        for (const std::size_t n : new_order) {
          if (new_window_.paired[n] || alike[o * news.size() + n] != columns) continue;
          old_window_.paired[o] = true;
          new_window_.paired[n] = true;
          pairs.emplace_back(o, n);
          break;
        }
      }
    }
    std::sort(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) {
      return olds[a.first].place < olds[b.first].place;
    });
    for (const auto& [o, n] : pairs) {
      ++counts_.changed;
      differed_ = true;
      differences_.Changed(olds[o], news[n],
                           ChangedBetween(olds[o].entry, news[n].entry, sameness_));
    }
  }
  // What a full window leaves is told; the other keeps its rest, in the order it came.
  const auto settle = [](Window& window, const std::vector<std::size_t>& order, bool full,
                         const auto& tell) {
    if (full) {
      for (const std::size_t i : order) {
        if (!window.paired[i]) tell(window.entries[i]);
      }
      window.entries.clear();
      return;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < window.entries.size(); ++i) {
      if (!window.paired[i]) window.entries[kept++] = window.entries[i];
    }
    window.entries.resize(kept);
  };
  settle(old_window_, old_order, old_full, [this](const SortedEntry& entry) { Removed(entry); });
  settle(new_window_, new_order, new_full, [this](const SortedEntry& entry) { Added(entry); });
}

void KeyPairing::Removed(const SortedEntry& entry) {
  ++counts_.removed;
  differed_ = true;
  differences_.Removed(entry, keyless_);
}

void KeyPairing::Added(const SortedEntry& entry) {
  ++counts_.added;
  differed_ = true;
  differences_.Added(entry, keyless_);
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
