#include "curate/held_list.h"

#include <algorithm>
#include <bit>

#include "platform/buffer_sizes.h"
#include "platform/buffer_thread.h"

namespace vorn {

HeldList::HeldList(std::size_t capacity, const EntryOrder& order)
    : order_(order),
      key_(order.key()),
      sameness_(order.sameness().value_or(Sameness::kBytes)),
      capacity_(capacity),
      memory_(capacity * sizeof(Held)),
      held_(static_cast<Held*>(memory_.data())),
      mask_(std::bit_ceil(std::max<std::size_t>(2 * capacity, 16)) - 1),
      slot_memory_((mask_ + 1) * sizeof(Slot)),
      slots_(static_cast<Slot*>(slot_memory_.data())) {}

void HeldList::Seal() {
  const std::size_t count = count_;
  for (std::size_t at = 0; at <= mask_; ++at) slots_[at] = {0, kNone};
  // The hashes of the entries, in parts side by side.
  std::vector<std::uint64_t> hashes(count);
  const std::size_t parts =
      buffer_sizes::kThreads ? std::clamp<std::size_t>(count / kHashedAPart, 1, kHashingParts) : 1;
  RunSideBySide(parts, [&](std::size_t part) {
    for (std::size_t i = count * part / parts; i < count * (part + 1) / parts; ++i) {
      hashes[i] = ContentHash(held_[i].entry, sameness_);
    }
  });
  // From the last to the first, each put before those of its slot and high half already
  // there: each chain then holds its entries in the order they came.
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = count; i-- > 0;) {
    if (i >= kAhead) __builtin_prefetch(&slots_[SlotOf(hashes[i - kAhead])]);
    const std::uint64_t hash = hashes[i];
    const auto high = static_cast<std::uint32_t>(hash >> 32);
    std::size_t at = SlotOf(hash);
    while (slots_[at].head != kNone && slots_[at].hash_high != high) at = (at + 1) & mask_;
    held_[i].next = slots_[at].head;
    slots_[at] = {high, static_cast<std::uint32_t>(i)};
  }
}

bool HeldList::PairWith(std::uint32_t head, const ListRecord& entry) {
  for (std::uint32_t i = head; i != kNone; i = held_[i].next) {
    Held& held = held_[i];
    if (held.paired) continue;
    // The same by what they hold, and of one key: entries alike by their texts may differ
    // in a key that is a text as stored.
    if (CompareContent(held.entry, entry, sameness_) != 0) continue;
    if (sameness_ != Sameness::kBytes && key_.Compare(held.entry, entry) != 0) continue;
    held.paired = true;
    ++paired_count_;
    return true;
  }
  return false;
}

HeldList::PairedBefore::PairedBefore(const HeldList& held) : held_(held) {
  for (std::size_t i = 0; i < held.count_; ++i) {
    if (held.held_[i].paired) {
      paired_.push_back({held.order_.PrefixOf(held.held_[i].entry), static_cast<std::uint32_t>(i)});
    }
  }
  std::sort(paired_.begin(), paired_.end(), [&](const Paired& a, const Paired& b) {
    if (!(a.prefix == b.prefix)) return a.prefix < b.prefix;
    if (a.prefix.whole && b.prefix.whole) return false;
    return held_.key_.Compare(held_.held_[a.index].entry, held_.held_[b.index].entry) < 0;
  });
}

bool HeldList::PairedBefore::Any(const EntryKey::Prefix& prefix, const ListRecord& entry) {
  // -1, 0 or 1: the key of a paired entry against the one asked of.
  const auto order = [&](const Paired& paired) {
    if (!(paired.prefix == prefix)) return paired.prefix < prefix ? -1 : 1;
    if (paired.prefix.whole && prefix.whole) return 0;
    const int by_entries = held_.key_.Compare(held_.held_[paired.index].entry, entry);
    return (by_entries > 0) - (by_entries < 0);
  };
  while (next_ < paired_.size() && order(paired_[next_]) < 0) ++next_;
  return next_ < paired_.size() && order(paired_[next_]) == 0;
}

}  // namespace vorn
