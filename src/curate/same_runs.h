#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "curate/carried_failure.h"
#include "curate/entry_journal.h"
#include "curate/entry_key.h"
#include "curate/entry_order.h"
#include "listfile/list_record.h"

namespace vorn {

// Where two editions of one list hold the same entries in the same order: runs of places
// over which the new list's entries are, byte for byte, the old one's, found as the new
// list is read, beside the old one read back from its journal. Editions of a list keep
// most of their entries in their order, with a few added, removed or changed between them:
// the old entries around the last match are kept in a window, and a new entry is looked
// for first where the last match says, then among the window's entries after the last
// match by a hash of its bytes.
//
// The runs go forward in both lists (each starts past the end of the one before in both):
// so that two entries of one key, both in runs, come in the same order in both lists.
// What is found is certain (every match is of all 173 bytes); what is not found is only
// not known. The entries of the new list found in no run are told by the prefixes of
// their keys (up to kMostUnmatched); those of the old list are the places between runs.
// A list that moved its entries farther than the window is found in part only; one that
// matched in more scattered places than kMostRuns runs has its runs found in part, and
// which entries are in one (a bit each) for its first kMostCovered: memory stays bounded.
//
// Both lists are lists read again from their files (EntryJournal::IsListAhead), read there
// on a thread of its own (where the host gives one) beside the job's reading of them; a
// failure to read either again is raised at Seal.
class SameRuns {
 public:
  // Reads the lists of `old_entries` and `new_entries` (lists read again, whose entries are
  // still being added) from their starts; their keys' prefixes are by `order`.
  SameRuns(const EntryJournal& old_entries, const EntryJournal& new_entries,
           const EntryOrder& order);
  ~SameRuns();
  SameRuns(const SameRuns&) = delete;
  SameRuns& operator=(const SameRuns&) = delete;

  // Whether two lists read again from their files begin alike: most of the first entries
  // of the new one among the first of the old one, as editions of one list do.
  static bool LookAlike(const EntryJournal& old_entries, const EntryJournal& new_entries);

  // After the lists' last entries are added: what was found. Threads may ask at once.
  void Seal();
  // How many new entries were looked at: those the new list's file held by its length.
  std::uint64_t looked() const noexcept { return looked_; }
  // Whether the old entry at `old_place` is known to be the new one at `new_place`.
  bool Same(std::uint64_t old_place, std::uint64_t new_place) const noexcept;
  // Whether the old entry at `old_place`, or the new one at `new_place`, is in a run:
  // known of every entry matched, past kMostRuns too, for the first kMostCovered of each
  // list.
  bool Covered(std::uint64_t old_place) const noexcept { return IsSet(covered_old_, old_place); }
  bool CoveredNew(std::uint64_t new_place) const noexcept { return IsSet(covered_new_, new_place); }
  // How many entries the runs hold (in either list).
  std::uint64_t covered() const noexcept { return covered_; }
  // The prefixes of the keys of the new entries in no run, when all are told: false when
  // more were than kMostUnmatched, or the runs came to kMostRuns.
  bool all_told() const noexcept { return all_told_; }
  const std::vector<EntryKey::Prefix>& unmatched_new() const noexcept { return unmatched_new_; }
  // The old places in no run, of the first `old_count`, each given to `each`.
  template <typename Each>
  void ForEachUncoveredOld(std::uint64_t old_count, Each each) const {
    std::uint64_t place = 0;
    for (const Run& run : runs_) {
      for (; place < run.old_first; ++place) each(place);
      place = run.old_first + run.count;
    }
    for (; place < old_count; ++place) each(place);
  }

  static constexpr std::size_t kWindow = std::size_t{32} * 1024;  // old entries kept
  static constexpr std::size_t kMostRuns = std::size_t{64} * 1024;
  static constexpr std::size_t kMostUnmatched = std::size_t{8} * 1024;
  static constexpr std::size_t kBatch = std::size_t{4} * 1024;  // new entries read at once
  static constexpr std::size_t kConfirming = 2;
  static constexpr std::size_t kFirstLooked = std::size_t{4} * 1024;  // by LookAlike
  static constexpr std::size_t kHashSlots = kWindow * 2;
  // Entries of a list whose matches are known one by one (a bit each): 4 MiB of them.
  static constexpr std::uint64_t kMostCovered = std::uint64_t{32} * 1024 * 1024;
  // About what it takes: the window, its hashes, a batch, the runs, the prefixes, and
  // the bits of what is matched of lists of 1 GiB.
  static constexpr std::size_t kMemory =
      kWindow * (kEntrySize + 8) + kHashSlots * 8 + kBatch * kEntrySize + kMostRuns * 24 +
      kMostUnmatched * sizeof(EntryKey::Prefix) + 2 * (std::size_t{1} << 30) / kEntrySize / 8;

 private:
  struct Run {
    std::uint64_t old_first;
    std::uint64_t new_first;
    std::uint64_t count;
  };

  // Reads the new list again, all of it, looked at a batch at a time.
  void ReadNew(std::uint64_t entries);
  void LookAt(std::span<const ListRecord> batch);
  // `next`: the new entries after it that are at hand.
  void LookAt(const ListRecord& entry, std::uint64_t place, std::span<const ListRecord> next);
  // Whether the first kConfirming of `next` are the old entries after `old_place`.
  bool GoesOnFrom(std::uint64_t old_place, std::span<const ListRecord> next) const;
  // The old place after the last match at which `entry` is in the window, or `kNone`.
  std::uint64_t Find(const char* entry);
  // Up to `count` of the next old entries, read into `into`: how many, 0 after the last.
  std::size_t ReadOld(char* into, std::size_t count);
  // Reads the old list on until the window holds kWindow / 2 entries past `lead_`.
  void ReadAhead();
  bool InWindow(std::uint64_t old_place) const noexcept {
    return old_place < read_ && old_place + kWindow >= read_;
  }
  const char* WindowEntry(std::uint64_t old_place) const noexcept {
    return window_.get() + (old_place % kWindow) * kEntrySize;
  }
  void Record(std::uint64_t old_place, std::uint64_t new_place);
  const Run* RunOf(std::uint64_t old_place) const noexcept;
  static bool IsSet(const std::vector<std::uint64_t>& bits, std::uint64_t place) noexcept {
    return place / 64 < bits.size() && ((bits[place / 64] >> (place % 64)) & 1) != 0;
  }
  static void Set(std::vector<std::uint64_t>& bits, std::uint64_t place) noexcept {
    if (place / 64 < bits.size()) bits[place / 64] |= std::uint64_t{1} << (place % 64);
  }

  // The old list, read again from its file as far as its length says.
  const EntryJournal& old_entries_;
  std::uint64_t old_count_ = 0;
  const EntryOrder& order_;
  bool old_ended_ = false;
  std::uint64_t read_ = 0;        // old entries read: the window holds the last kWindow of them
  std::uint64_t hashed_ = 0;      // old entries whose hashes are in `by_hash_`, from the first
  std::uint64_t lead_ = 0;        // the old place the next new entry is looked for at first
  std::uint64_t reach_ = 64;      // how far past the lead the next look takes hashes
  std::uint64_t after_runs_ = 0;  // the old place after the last run
  std::unique_ptr<char[]> window_;
  // The old place (plus one; zero for none) of the last entry of each hash read, and for
  // each entry of the window the one of its hash read before it.
  std::unique_ptr<std::uint64_t[]> by_hash_;
  std::unique_ptr<std::uint64_t[]> chain_;
  std::vector<Run> runs_;
  std::uint64_t covered_ = 0;
  // A bit an entry of each list, set where it is in a run.
  std::vector<std::uint64_t> covered_old_;
  std::vector<std::uint64_t> covered_new_;
  std::vector<EntryKey::Prefix> unmatched_new_;
  bool all_told_ = true;
  std::uint64_t looked_ = 0;  // new entries looked at

  // The thread that reads the new list again (none: it is read at Seal), what it failed
  // with, and a word to it to stop early (the job failed elsewhere).
  const EntryJournal& new_entries_;
  std::uint64_t new_count_ = 0;
  std::thread reader_;
  CarriedFailure reader_failure_;
  std::atomic<bool> stopping_{false};
};

}  // namespace vorn
