#include "curate/run_spiller.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "platform/buffer_sizes.h"
#include "platform/buffer_thread.h"

namespace vorn {

void OrderRun(const EntryOrder& order, const std::vector<SortedEntry>& run,
              std::vector<RunItem>& items, std::size_t first, std::size_t last) {
  for (std::size_t i = first; i < last; ++i) {
    items[i] = {order.PrefixOf(run[i].entry), 0, run[i].place, static_cast<std::uint32_t>(i)};
  }
  const auto at = [&](std::size_t i) { return items.begin() + static_cast<std::ptrdiff_t>(i); };
  const auto entries = [&](const RunItem& a, const RunItem& b) {
    return [&] { return std::pair{&run[a.index].entry, &run[b.index].entry}; };
  };
  // By key first: what the entries hold orders only those of one key, and only their
  // hashes are taken.
  std::sort(at(first), at(last), [&](const RunItem& a, const RunItem& b) {
    return order.KeyBefore(a.prefix, a.place, b.prefix, b.place, entries(a, b));
  });
  if (!order.sameness()) return;
  for (std::size_t start = first; start < last;) {
    std::size_t end = start + 1;
    while (end < last) {
      const RunItem& a = items[start];
      const RunItem& b = items[end];
      if (!(a.prefix == b.prefix) || (!(a.prefix.whole && b.prefix.whole) &&
                                      order.KeyBefore(a.prefix, 0, b.prefix, 0, entries(a, b)))) {
        break;
      }
      ++end;
    }
    if (end - start > 1) {
      for (std::size_t i = start; i < end; ++i)
        items[i].tie = order.TieOf(run[items[i].index].entry);
      std::sort(at(start), at(end), [&](const RunItem& a, const RunItem& b) {
        std::uint64_t a_tie = a.tie;
        std::uint64_t b_tie = b.tie;
        return order.Before(a.prefix, a_tie, a.place, b.prefix, b_tie, b.place, entries(a, b));
      });
    }
    start = end;
  }
}

namespace {

// The entries of a run are read in an order unlike the one they stand in: each is asked of
// memory so many ahead of its turn, which hides the wait for it.
constexpr std::size_t kPrefetchDistance = 8;

void Prefetch(const SortedEntry& sorted) noexcept {
  const auto* const bytes = reinterpret_cast<const char*>(&sorted);
  for (std::size_t line = 0; line < sizeof(SortedEntry); line += 64) {
    __builtin_prefetch(bytes + line);
  }
}

}  // namespace

RunSpiller::RunSpiller(const EntryOrder& order) : order_(order) {
  for (std::unique_ptr<char[]>& buffer : buffers_) {
    buffer = std::make_unique_for_overwrite<char[]>(kPackedRecords * kSpilledRecordSize);
  }
}

void RunSpiller::Write(std::vector<SortedEntry>& run) {
  // The run is cut in slices, each ordered and written as a run of its own on a thread of
  // its own, at its own place in the file: the writing of a run then takes a fraction of
  // the time it takes to gather the next.
  const std::size_t slices =
      buffer_sizes::kThreads ? std::clamp<std::size_t>(run.size() / kLeastSliced, 1, kSlices) : 1;
  items_.resize(run.size());
  std::array<std::size_t, kSlices + 1> bounds{};
  for (std::size_t s = 0; s <= slices; ++s) bounds[s] = run.size() * s / slices;
  std::array<std::uint64_t, kSlices> starts{};
  for (std::size_t s = 0; s < slices; ++s) {
    if (!files_[s]) files_[s] = std::make_unique<SpillFile>();
    starts[s] = files_[s]->Reserve((bounds[s + 1] - bounds[s]) * kSpilledRecordSize);
  }
  std::array<std::exception_ptr, kSlices> failures;
  const auto write_slice = [&](std::size_t s) {
    OrderRun(order_, run, items_, bounds[s], bounds[s + 1]);
    const auto begin = items_.begin() + static_cast<std::ptrdiff_t>(bounds[s]);
    const auto end = items_.begin() + static_cast<std::ptrdiff_t>(bounds[s + 1]);
    // The failure is the caller's to raise: it is carried to its thread, not handled here.
    try {
      char* const buffer = buffers_[s].get();
      std::uint64_t offset = starts[s];
      std::size_t packed = 0;
      for (auto item = begin; item != end; ++item) {
        if (end - item > static_cast<std::ptrdiff_t>(kPrefetchDistance)) {
          Prefetch(run[(item + kPrefetchDistance)->index]);
        }
        PackSpilled(run[item->index], buffer + packed * kSpilledRecordSize);
        if (++packed == kPackedRecords || item + 1 == end) {
          files_[s]->WriteAt(buffer, packed * kSpilledRecordSize, offset);
          offset += packed * kSpilledRecordSize;
          packed = 0;
        }
      }
    } catch (...) {
      failures[s] = std::current_exception();
    }
  };
  RunSideBySide(slices, write_slice);
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  for (std::size_t s = 0; s < slices; ++s) {
    runs_.push_back({files_[s].get(), starts[s], bounds[s + 1] - bounds[s]});
  }
  run.clear();
}

std::vector<SortedEntry> RunSpiller::Spill(std::vector<SortedEntry> run) {
  return behind_.Hand(std::move(run));
}

std::vector<std::unique_ptr<SpillFile>> RunSpiller::Finish() {
  behind_.Finish();
  std::vector<RunItem>().swap(items_);
  std::vector<std::unique_ptr<SpillFile>> files;
  for (std::unique_ptr<SpillFile>& file : files_) {
    if (file) files.push_back(std::move(file));
  }
  return files;
}

}  // namespace vorn
