#include "curate/run_spiller.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/buffer_sizes.h"

namespace vorn {

void OrderRun(const EntryKey& key, const std::vector<SortedEntry>& run,
              std::vector<RunItem>& order) {
  order.clear();
  order.reserve(run.size());
  for (std::size_t i = 0; i < run.size(); ++i) {
    order.push_back({key.PrefixOf(run[i].entry), run[i].place, static_cast<std::uint32_t>(i)});
  }
  OrderItems(key, run, order.begin(), order.end());
}

void OrderItems(const EntryKey& key, const std::vector<SortedEntry>& run,
                std::vector<RunItem>::iterator first, std::vector<RunItem>::iterator last) {
  std::sort(first, last, [&](const RunItem& a, const RunItem& b) {
    return Before(a.prefix, a.place, b.prefix, b.place,
                  [&] { return key.Compare(run[a.index].entry, run[b.index].entry); });
  });
}

void Prefetch(const SortedEntry& sorted) noexcept {
  const auto* const bytes = reinterpret_cast<const char*>(&sorted);
  for (std::size_t line = 0; line < sizeof(SortedEntry); line += 64) {
    __builtin_prefetch(bytes + line);
  }
}

RunSpiller::RunSpiller(const EntryKey& key) : key_(key) {}

RunSpiller::~RunSpiller() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void RunSpiller::Write(std::vector<SortedEntry>& run) {
  // The run is ordered in slices, each on a thread of its own, and the slices merged as
  // the run is written: the sort of a run then takes a fraction of the time it takes to
  // gather the next.
  const std::size_t slices =
      buffer_sizes::kThreads ? std::clamp<std::size_t>(run.size() / 4096, 1, kSlices) : 1;
  order_.resize(run.size());
  std::array<std::size_t, kSlices + 1> bounds{};
  for (std::size_t s = 0; s <= slices; ++s) bounds[s] = run.size() * s / slices;
  const auto order_slice = [&](std::size_t s) {
    for (std::size_t i = bounds[s]; i < bounds[s + 1]; ++i) {
      order_[i] = {key_.PrefixOf(run[i].entry), run[i].place, static_cast<std::uint32_t>(i)};
    }
    const auto begin = order_.begin();
    OrderItems(key_, run, begin + static_cast<std::ptrdiff_t>(bounds[s]),
               begin + static_cast<std::ptrdiff_t>(bounds[s + 1]));
  };
  {
    std::array<std::jthread, kSlices> helpers;
    for (std::size_t s = 1; s < slices; ++s) helpers[s] = std::jthread(order_slice, s);
    order_slice(0);
  }
  if (!file_) file_ = std::make_unique<SpillFile>();
  runs_.push_back({file_->size(), run.size()});
  std::array<std::size_t, kSlices> next{};
  for (std::size_t s = 0; s < slices; ++s) next[s] = bounds[s];
  for (std::size_t written = 0; written < run.size(); ++written) {
    std::size_t least = kSlices;
    for (std::size_t s = 0; s < slices; ++s) {
      if (next[s] == bounds[s + 1]) continue;
      if (least == kSlices) {
        least = s;
        continue;
      }
      const RunItem& a = order_[next[s]];
      const RunItem& b = order_[next[least]];
      if (Before(a.prefix, a.place, b.prefix, b.place,
                 [&] { return key_.Compare(run[a.index].entry, run[b.index].entry); })) {
        least = s;
      }
    }
    // The entries are read in an order unlike the one they stand in: each is asked of
    // memory a few ahead of its turn, which hides the wait for it.
    const std::size_t ahead = next[least] + kPrefetchDistance;
    if (ahead < bounds[least + 1]) Prefetch(run[order_[ahead].index]);
    PackSpilled(run[order_[next[least]++].index], file_->Claim(kSpilledRecordSize));
  }
  run.clear();
}

std::vector<SortedEntry> RunSpiller::Spill(std::vector<SortedEntry> run) {
  if constexpr (!buffer_sizes::kThreads) {
    Write(run);
    return run;
  }
  Wait();
  std::vector<SortedEntry> spare = std::move(spare_);
  {
    const std::lock_guard lock(mutex_);
    pending_ = std::move(run);
    busy_ = true;
  }
  if (thread_.joinable()) {
    changed_.notify_all();
  } else {
    thread_ = std::thread(&RunSpiller::Work, this);
  }
  return spare;
}

void RunSpiller::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    if (!busy_) return;
    lock.unlock();
    std::exception_ptr failure;
    // The failure is the caller's to raise: it is carried to its thread, not handled here.
    try {
      Write(pending_);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    spare_ = std::move(pending_);
    failure_ = failure;
    busy_ = false;
    changed_.notify_all();
    if (failure) return;
  }
}

void RunSpiller::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

std::unique_ptr<SpillFile> RunSpiller::Finish() {
  Wait();
  std::vector<SortedEntry>().swap(spare_);
  std::vector<RunItem>().swap(order_);
  file_->Flush();
  return std::move(file_);
}

}  // namespace vorn
