#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "curate/entry_key.h"
#include "curate/entry_order.h"
#include "curate/sorted_entry.h"
#include "curate/spill_sort.h"
#include "listfile/list_record.h"

namespace vorn {

// A SortedEntry as the sort of entries merges it: with the start of its key (EntryOrder::
// PrefixOf) and its tie (EntryOrder::TieOf, 0 until it is needed).
struct EntryHead {
  SortedEntry sorted;
  EntryKey::Prefix prefix;
  std::uint64_t tie = 0;
};

// An entry of a run being ordered in memory: the start of its key, its tie (0 but for
// entries of one key in a comparison of lists), its place, and where it is.
struct RunItem {
  EntryKey::Prefix prefix;
  std::uint64_t tie;
  std::uint64_t place;
  std::uint32_t index;
};

// The sort of entries as a SpillSort's codec: entries in their EntryOrder, spilled as
// PackSpilled packs them; a slice ordered through items that stand for its entries, which
// are large, by key first.
class EntryCodec {
 public:
  using Record = SortedEntry;
  using Head = EntryHead;
  using Item = RunItem;
  using Bound = EntryKey::Prefix;
  static constexpr bool kInPlace = false;
  static constexpr std::size_t kRecordSize = kSpilledRecordSize;
  static constexpr std::size_t kSlices = 8;
  // Entries a slice holds at least: more slices make more runs for the merge to read.
  static constexpr std::size_t kLeastSliced = 8192;
  static constexpr std::size_t kMostMerged = 1024;
  static constexpr std::size_t kFewestBuffered = 16;
  static constexpr std::size_t kMostBuffered = 256;

  explicit EntryCodec(EntryOrder order) : order_(std::move(order)) {}
  const EntryOrder& order() const noexcept { return order_; }

  // The items of entries `first` to `last` made the order of those entries: by key, then,
  // for a comparison of lists, the ties of entries of one key.
  void Order(Record* records, Item* items, std::size_t first, std::size_t last) const;
  const Record& At(const Record* records, const Item* items, std::size_t at) const noexcept {
    return records[items[at].index];
  }
  void HeadOf(const Record* records, const Item* items, std::size_t at, Head& head) const noexcept {
    head.sorted = records[items[at].index];
    head.prefix = items[at].prefix;
    head.tie = items[at].tie;
  }
  void Prefetch(const Record* records, const Item* items, std::size_t at) const noexcept {
    const auto* const bytes = reinterpret_cast<const char*>(&records[items[at].index]);
    for (std::size_t line = 0; line < sizeof(Record); line += 64) __builtin_prefetch(bytes + line);
  }
  void Encode(const Record& record, char* bytes) const noexcept { PackSpilled(record, bytes); }
  void EncodeHead(const Head& head, char* bytes) const noexcept { PackSpilled(head.sorted, bytes); }
  void Decode(const char* bytes, Head& head) const noexcept {
    UnpackSpilled(bytes, head.sorted);
    head.prefix = order_.PrefixOf(head.sorted.entry);
    head.tie = 0;
  }
  bool Before(Head& a, Head& b) const noexcept {
    return order_.Before(a.prefix, a.tie, a.sorted.place, b.prefix, b.tie, b.sorted.place, [&] {
      return std::pair{&a.sorted.entry, &b.sorted.entry};
    });
  }
  Bound BoundOf(const Head& head) const noexcept { return head.prefix; }
  bool Below(const Head& head, const Bound& bound) const noexcept { return head.prefix < bound; }
  bool BoundBefore(const Bound& a, const Bound& b) const noexcept { return a < b; }

 private:
  EntryOrder order_;
};

// Sorts entries of any number by a key (an EntryOrder) in bounded memory: a SpillSort of
// entries. Entries of the same key come in the order of their places: the sort is stable.
// With a key of no parts the order is the places' alone.
class ExternalSorter {
 public:
  // `memory` bounds the bytes the gathered entries take, and three quarters of it the
  // merge's buffers, made once the gathering's memory is given back; the default is
  // DefaultMemory().
  explicit ExternalSorter(EntryOrder order, std::optional<std::size_t> memory = std::nullopt)
      : ExternalSorter(std::move(order), memory.value_or(DefaultMemory()),
                       memory.value_or(DefaultMemory()) / 4 * 3) {}
  explicit ExternalSorter(EntryKey key, std::optional<std::size_t> memory = std::nullopt)
      : ExternalSorter(EntryOrder(std::move(key)), memory) {}
  // The same, whose merge's buffers take `merge_memory`: for sorts that merge side by side.
  ExternalSorter(EntryOrder order, std::size_t memory, std::size_t merge_memory)
      : sort_(EntryCodec(std::move(order)), memory, merge_memory) {}

  static constexpr std::size_t kMostMerged = EntryCodec::kMostMerged;
  // kDefaultMemory, or VORN_SORT_MEMORY's count of bytes, a setting for tests that spill
  // small inputs.
  static std::size_t DefaultMemory();
  static constexpr std::size_t kDefaultMemory = std::size_t{48} * 1024 * 1024;

  // Adds an entry; its place is the count of entries added before it, unless given.
  void Add(const ListRecord& entry, std::uint32_t input, std::uint64_t number,
           std::optional<std::uint64_t> place = std::nullopt) {
    sort_.Add({entry, input, number, place.value_or(sort_.size())});
  }

  // After the last Add: what was gathered is ordered, and when runs were spilled, spilled
  // too and the memory that gathered it given back. The first Next() does it if not done.
  void Seal() { sort_.Seal(); }
  // After the last Add: what was gathered is spilled and its memory given back, unless it
  // takes less than an eighth of it; the merge's buffers are made at the first Next().
  void SpillGathered() { sort_.SpillGathered(); }

  // After the last Add: the entries in order, one a call; nullptr after the last. Each
  // stays valid until the next call.
  const SortedEntry* Next() {
    head_ = sort_.Next();
    return head_ != nullptr ? &head_->sorted : nullptr;
  }
  // The start of the key of the entry Next gave last (see EntryKey::PrefixOf): two entries
  // of equal whole prefixes are of the same key, with no look at the entries.
  const EntryKey::Prefix& prefix() const noexcept { return head_->prefix; }
  // Its tie, by what it holds (EntryOrder::TieOf), or 0 where the sort did not need it.
  std::uint64_t tie() const noexcept { return head_->tie; }

  std::uint64_t size() const noexcept { return sort_.size(); }
  // How many runs went to the temporary file (0: all was sorted in memory).
  std::size_t spilled_runs() const noexcept { return sort_.spilled_runs(); }

 private:
  SpillSort<EntryCodec> sort_;
  EntryHead* head_ = nullptr;
};

}  // namespace vorn
