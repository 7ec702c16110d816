#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "curate/spill_file.h"
#include "listfile/list_record.h"
#include "platform/buffer_thread.h"
#include "platform/input_file.h"
#include "platform/reread_file.h"

namespace vorn {

// The entries of a job in the order they came, kept while something is worked out about
// them all (which are doubles), then read back in that order, or fetched one by one
// by place. The entries of a list read by name are read again from it, where they are;
// the others are kept: a buffer's worth in memory, more in a SpillFile, written on a
// thread of their own (where the host gives one) behind the job that adds them, a failure
// of a write raised at a later Add or at Seal. A list read again must be as it was: one
// that changed meanwhile is refused (57), never read for what it no longer holds.
class EntryJournal {
 public:
  EntryJournal();
  ~EntryJournal();
  EntryJournal(const EntryJournal&) = delete;
  EntryJournal& operator=(const EntryJournal&) = delete;

  // The entries added next are those of `file` from its start, to be read there again;
  // with nullptr, or a file that cannot be, they are kept. Read again, the file must be as
  // it was opened, before any byte of it was read (what deciding its format reads included).
  void NextAreOf(const InputFile* file);

  void Add(const ListRecord& entry) {
    ++added_;
    if (segments_.back().file) return;
    if (filled_ == kBufferEntries) HandOver();
    std::memcpy(buffers_[current_].get() + filled_ * kEntrySize, entry.bytes.data(), kEntrySize);
    ++filled_;
    ++kept_;
  }
  std::uint64_t size() const noexcept { return added_; }

  // After the last Add: every entry kept is in the file, to be read, and every list to be
  // read again is as it was.
  void Seal();
  // After Seal: the entries in the order they were added, one a call; nullptr after the
  // last. Each stays valid until the next call.
  const ListRecord* Next();
  // After Seal: Next gives the first entry again.
  void Rewind() noexcept {
    read_count_ = 0;
    read_at_ = 0;
    next_read_ = 0;
    reading_segment_ = 0;
  }
  // After Seal: Next gives the entry at `place` (not before the next it would give), the
  // ones before it passed over unread.
  void SkipTo(std::uint64_t place) noexcept {
    const std::uint64_t next = next_read_ - (read_count_ - read_at_);
    if (place <= next) return;
    if (place < next_read_) {
      read_at_ += static_cast<std::size_t>(place - next);
      return;
    }
    next_read_ = std::min(place, added_);
    read_count_ = read_at_ = 0;
  }
  // After Seal: the entry at `place` (the count of entries added before it). Threads may
  // fetch at once.
  void Fetch(std::uint64_t place, ListRecord& entry) const;
  // Before Seal too: whether the entries added since the first NextAreOf are all to be read
  // again from that list, and then how many whole entries it held at that call (the
  // entries that are to be added).
  bool IsListAhead(std::uint64_t& entries) const noexcept;
  // When it is: reads `count` of those entries from `first` into `into`, as Next reads
  // them (a list that changed meanwhile is refused). Threads may read at once.
  void ReadListAhead(std::uint64_t first, std::size_t count, char* into) const;
  // After Seal: raises when a list read again is not as it was (what Next looks at after
  // each of its reads; fetches are not looked at one by one).
  void Recheck() const;

 private:
  static constexpr std::size_t kBufferEntries = std::size_t{6} * 1024;  // about a MiB
  static constexpr std::size_t kBuffers = BufferThread::kMostInProgress + 1;
  // Lists read again at most: each holds a descriptor open to the end, and a merge of
  // thousands of lists must leave the program descriptors for its other files.
  static constexpr std::size_t kMostReadAgain = 64;

  // Entries that came one after another from one input: read again from its file, or
  // kept, from the kept entry `first_kept` on.
  struct Segment {
    std::uint64_t first_place = 0;
    std::uint64_t first_kept = 0;
    std::optional<RereadFile> file;
  };

  // The buffer being filled goes to the file; the next is one no write holds.
  void HandOver();
  void Settle(const BufferThread::Outcome& outcome, std::size_t count) const;
  // Reads `count` entries from `first` of a segment (kept, or in its file) into `into`.
  void ReadEntries(const Segment& segment, std::uint64_t first, std::size_t count,
                   char* into) const;
  const Segment& SegmentOf(std::uint64_t place) const;

  std::vector<Segment> segments_;
  std::size_t read_again_ = 0;       // descriptors held
  std::unique_ptr<SpillFile> file_;  // made when a buffer of kept entries is full
  std::unique_ptr<BufferThread> writer_;
  std::array<std::unique_ptr<char[]>, kBuffers> buffers_;
  std::array<std::size_t, kBuffers> handed_{};  // bytes handed over from each buffer
  std::size_t current_ = 0;
  std::size_t filled_ = 0;  // entries in the current buffer
  std::uint64_t added_ = 0;
  std::uint64_t kept_ = 0;
  // Reading back: the buffer read into, what it holds, the next of it, the place of the
  // next entry to read into it.
  std::size_t read_count_ = 0;
  std::size_t read_at_ = 0;
  std::uint64_t next_read_ = 0;
  std::size_t reading_segment_ = 0;
  ListRecord current_entry_;
};

}  // namespace vorn
