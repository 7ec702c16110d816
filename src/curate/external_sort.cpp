#include "curate/external_sort.h"

#include <algorithm>

#include "platform/settings.h"

namespace vorn {

std::size_t ExternalSorter::DefaultMemory() {
  return ByteCountSetting("VORN_SORT_MEMORY").value_or(kDefaultMemory);
}

void EntryCodec::Order(Record* records, Item* items, std::size_t first, std::size_t last) const {
  for (std::size_t i = first; i < last; ++i) {
    items[i] = {order_.PrefixOf(records[i].entry), 0, records[i].place,
                static_cast<std::uint32_t>(i)};
  }
  const auto entries = [&](const RunItem& a, const RunItem& b) {
    return [&] { return std::pair{&records[a.index].entry, &records[b.index].entry}; };
  };
  // By key first: what the entries hold orders only those of one key, and only their
  // hashes are taken. Entries that came in that order (a list sorted before) are left so.
  const auto by_key = [&](const RunItem& a, const RunItem& b) {
    return order_.KeyBefore(a.prefix, a.place, b.prefix, b.place, entries(a, b));
  };
  if (!std::is_sorted(items + first, items + last, by_key))
    std::sort(items + first, items + last, by_key);
  if (!order_.tied()) return;
  for (std::size_t start = first; start < last;) {
    std::size_t end = start + 1;
    while (end < last) {
      const RunItem& a = items[start];
      const RunItem& b = items[end];
      if (!(a.prefix == b.prefix) || (!(a.prefix.whole && b.prefix.whole) &&
                                      order_.KeyBefore(a.prefix, 0, b.prefix, 0, entries(a, b)))) {
        break;
      }
      ++end;
    }
    if (end - start > 1) {
      for (std::size_t i = start; i < end; ++i)
        items[i].tie = order_.TieOf(records[items[i].index].entry);
      std::sort(items + start, items + end, [&](const RunItem& a, const RunItem& b) {
        std::uint64_t a_tie = a.tie;
        std::uint64_t b_tie = b.tie;
        return order_.Before(a.prefix, a_tie, a.place, b.prefix, b_tie, b.place, entries(a, b));
      });
    }
    start = end;
  }
}

}  // namespace vorn
