#include "curate/same_runs.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/buffer_sizes.h"
#include "platform/buffer_thread.h"

namespace vorn {

namespace {

constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
// Old entries read at once, straight into the window.
constexpr std::size_t kChunk = 1024;
// Entries of one hash looked at, at most, for one new entry.
constexpr std::size_t kMostSteps = 32;
// Old entries past the lead whose hashes are taken at the first look that needs them.
constexpr std::uint64_t kFirstReach = 64;
// Old entries a match may pass over without the next new entries' going on from it.
constexpr std::uint64_t kNear = 8;

// A hash of all the entry's bytes but its last five: taken only where the lists are out of
// step, and a lookup that finds another entry of the same hash costs a comparison of bytes,
// never a wrong answer.
std::uint64_t FullHashOf(const char* entry) noexcept {
  std::uint64_t hash = 0;
  for (std::size_t offset = 0; offset + 8 <= kEntrySize; offset += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, entry + offset, sizeof word);
    hash = (hash ^ word) * 0x9E3779B97F4A7C15U;
  }
  return hash;
}

std::size_t HashOf(const char* entry) noexcept {
  return static_cast<std::size_t>(FullHashOf(entry) >> 40) % SameRuns::kHashSlots;
}

}  // namespace

static_assert(sizeof(ListRecord) == kEntrySize, "entries are read into ListRecords");

SameRuns::SameRuns(const EntryJournal& old_entries, const EntryJournal& new_entries,
                   const EntryOrder& order)
    : old_entries_(old_entries),
      order_(order),
      window_(std::make_unique_for_overwrite<char[]>(kWindow * kEntrySize)),
      by_hash_(std::make_unique<std::uint64_t[]>(kHashSlots)),
      chain_(std::make_unique_for_overwrite<std::uint64_t[]>(kWindow)),
      new_entries_(new_entries) {
  old_entries.IsListAhead(old_count_);
  new_entries.IsListAhead(new_count_);
  covered_old_.resize((std::min(old_count_, kMostCovered) + 63) / 64);
  covered_new_.resize((std::min(new_count_, kMostCovered) + 63) / 64);
  if (buffer_sizes::kThreads) {
    StartThreadOfTheProgram(reader_, [this] { ReadNew(new_count_); });
  }
}

bool SameRuns::LookAlike(const EntryJournal& old_entries, const EntryJournal& new_entries) {
  std::uint64_t old_count = 0;
  std::uint64_t new_count = 0;
  if (!old_entries.IsListAhead(old_count) || !new_entries.IsListAhead(new_count)) return true;
  const auto old_looked =
      static_cast<std::size_t>(std::min<std::uint64_t>(old_count, 4 * kFirstLooked));
  const auto new_looked =
      static_cast<std::size_t>(std::min<std::uint64_t>(new_count, kFirstLooked));
  if (old_looked == 0 || new_looked == 0) return true;
  // Read a chunk at a time into one buffer: what is looked at is its hash.
  constexpr std::size_t kChunk = 1024;
  std::vector<ListRecord> entries(std::min(kChunk, std::max(old_looked, new_looked)));
  const auto hash_each = [&](const EntryJournal& journal, std::size_t count, const auto& each) {
    for (std::size_t first = 0; first < count; first += entries.size()) {
      const std::size_t read = std::min(entries.size(), count - first);
      journal.ReadListAhead(first, read, entries.front().bytes.data());
      for (std::size_t i = 0; i < read; ++i) each(FullHashOf(entries[i].bytes.data()));
    }
  };
  std::vector<std::size_t> old_hashes;
  old_hashes.reserve(old_looked);
  hash_each(old_entries, old_looked, [&](std::uint64_t hash) { old_hashes.push_back(hash); });
  std::sort(old_hashes.begin(), old_hashes.end());
  std::size_t alike = 0;
  hash_each(new_entries, new_looked, [&](std::uint64_t hash) {
    alike += std::binary_search(old_hashes.begin(), old_hashes.end(), hash) ? 1 : 0;
  });
  return alike * 4 >= new_looked;
}

SameRuns::~SameRuns() {
  stopping_ = true;
  if (reader_.joinable()) reader_.join();
}

void SameRuns::ReadNew(std::uint64_t entries) {
  reader_failure_.Run([&] {
    std::vector<ListRecord> batch(kBatch);
    for (std::uint64_t first = 0; first < entries && !stopping_;) {
      const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(entries - first, kBatch));
      new_entries_.ReadListAhead(first, count, batch.front().bytes.data());
      LookAt(std::span<const ListRecord>(batch).first(count));
      first += count;
    }
  });
}

void SameRuns::LookAt(std::span<const ListRecord> batch) {
  for (std::size_t i = 0; i < batch.size(); ++i) LookAt(batch[i], looked_++, batch.subspan(i + 1));
}

bool SameRuns::GoesOnFrom(std::uint64_t old_place, std::span<const ListRecord> next) const {
  if (next.size() < kConfirming) return false;
  for (std::size_t i = 0; i < kConfirming; ++i) {
    const std::uint64_t place = old_place + 1 + i;
    if (!InWindow(place) ||
        std::memcmp(WindowEntry(place), next[i].bytes.data(), kEntrySize) != 0) {
      return false;
    }
  }
  return true;
}

std::size_t SameRuns::ReadOld(char* into, std::size_t count) {
  const auto read = static_cast<std::size_t>(
      std::min<std::uint64_t>(count, old_count_ - std::min(read_, old_count_)));
  if (read > 0) old_entries_.ReadListAhead(read_, read, into);
  return read;
}

void SameRuns::ReadAhead() {
  while (!old_ended_ && read_ < lead_ + kWindow / 2) {
    const std::size_t slot = read_ % kWindow;
    const std::size_t got =
        ReadOld(window_.get() + slot * kEntrySize, std::min(kWindow - slot, kChunk));
    if (got == 0) {
      old_ended_ = true;
      return;
    }
    read_ += got;
  }
}

std::uint64_t SameRuns::Find(const char* entry) {
  // Where the last match says: the next old entry, or the one beside an entry changed.
  if (InWindow(lead_) && std::memcmp(WindowEntry(lead_), entry, kEntrySize) == 0) return lead_;
  // Then beside it, nearest first: an entry or a few added or removed there. Lists of many
  // entries alike need it most: the entries of one hash are too many there to look at.
  for (std::uint64_t distance = 1; distance <= kNear; ++distance) {
    if (lead_ >= after_runs_ + distance && InWindow(lead_ - distance) &&
        std::memcmp(WindowEntry(lead_ - distance), entry, kEntrySize) == 0) {
      return lead_ - distance;
    }
    if (InWindow(lead_ + distance) &&
        std::memcmp(WindowEntry(lead_ + distance), entry, kEntrySize) == 0) {
      return lead_ + distance;
    }
  }
  // Else among the window's: the hashes are taken as they are needed, of entries after the
  // last run and not far past the lead (farther after each look that found nothing), so
  // that lists that go on in step take few.
  hashed_ = std::max({hashed_, after_runs_, read_ - std::min<std::uint64_t>(read_, kWindow)});
  const std::uint64_t reach = std::min(read_, lead_ + reach_);
  reach_ = std::min<std::uint64_t>(reach_ * 2, kWindow / 2);
  for (; hashed_ < reach; ++hashed_) {
    std::uint64_t& head = by_hash_[HashOf(WindowEntry(hashed_))];
    chain_[hashed_ % kWindow] = head;
    head = hashed_ + 1;
  }
  // The entries of one hash, the last read first: of those after the last run, the first
  // that is this entry, so that a list of many entries alike does not leap ahead to the
  // last of them and leave the ones between behind.
  std::uint64_t found = kNone;
  std::uint64_t link = by_hash_[HashOf(entry)];
  for (std::size_t steps = 0; link != 0 && steps < kMostSteps; ++steps) {
    const std::uint64_t place = link - 1;
    if (place < after_runs_ || !InWindow(place)) break;
    if (std::memcmp(WindowEntry(place), entry, kEntrySize) == 0) found = place;
    link = chain_[place % kWindow];
  }
  return found;
}

void SameRuns::LookAt(const ListRecord& entry, std::uint64_t place,
                      std::span<const ListRecord> next) {
  // With no room for runs left, what is found is of use only as long as it is marked
  // entry by entry: whatever is not is looked at by the comparison itself.
  if (runs_.size() == kMostRuns && !all_told_ && place >= kMostCovered) return;
  ReadAhead();
  std::uint64_t found = Find(entry.bytes.data());
  // A match far past the last run passes over the old entries between: taken only where
  // the lists go on in step from there (entries removed), not for one entry that moved.
  if (found != kNone && found - after_runs_ > kNear && !GoesOnFrom(found, next)) found = kNone;
  if (found == kNone) {
    // The old list is taken to go on beside the new one (an entry changed in place).
    ++lead_;
    if (unmatched_new_.size() < kMostUnmatched) {
      unmatched_new_.push_back(order_.PrefixOf(entry));
    } else {
      all_told_ = false;
    }
    return;
  }
  Record(found, place);
  lead_ = found + 1;
  reach_ = kFirstReach;
}

void SameRuns::Record(std::uint64_t old_place, std::uint64_t new_place) {
  // Past the bits, an entry is known in a run only by the runs.
  const bool marked = old_place < kMostCovered && new_place < kMostCovered;
  if (!runs_.empty()) {
    Run& last = runs_.back();
    if (last.old_first + last.count == old_place && last.new_first + last.count == new_place) {
      ++last.count;
      ++covered_;
      Set(covered_old_, old_place);
      Set(covered_new_, new_place);
      after_runs_ = old_place + 1;
      return;
    }
  }
  if (runs_.size() == kMostRuns) {
    all_told_ = false;
    if (!marked) return;
  } else {
    runs_.push_back({old_place, new_place, 1});
  }
  ++covered_;
  Set(covered_old_, old_place);
  Set(covered_new_, new_place);
  after_runs_ = old_place + 1;
}

void SameRuns::Seal() {
  if (reader_.joinable()) {
    reader_.join();
  } else {
    ReadNew(new_count_);
  }
  reader_failure_.Raise();
  window_.reset();
  by_hash_.reset();
  chain_.reset();
}

const SameRuns::Run* SameRuns::RunOf(std::uint64_t old_place) const noexcept {
  const auto after =
      std::upper_bound(runs_.begin(), runs_.end(), old_place,
                       [](std::uint64_t place, const Run& run) { return place < run.old_first; });
  if (after == runs_.begin()) return nullptr;
  const Run& run = *(after - 1);
  return old_place < run.old_first + run.count ? &run : nullptr;
}

bool SameRuns::Same(std::uint64_t old_place, std::uint64_t new_place) const noexcept {
  const Run* const run = RunOf(old_place);
  return run != nullptr && new_place >= run->new_first &&
         new_place - run->new_first == old_place - run->old_first;
}

}  // namespace vorn
