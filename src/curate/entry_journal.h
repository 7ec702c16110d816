#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "curate/spill_file.h"
#include "listfile/list_record.h"
#include "platform/buffer_thread.h"

namespace vorn {

// The entries of a job in the order they came, kept while something is worked out about
// them all (which are doubles), then read back in that order, once, or fetched one by one
// by place. A buffer's worth stays in memory; more go to a SpillFile, written on a thread of
// their own (where the host gives one) behind the job that adds the entries, and a failure
// of a write is raised at a later Add or at Seal.
class EntryJournal {
 public:
  EntryJournal();
  ~EntryJournal();
  EntryJournal(const EntryJournal&) = delete;
  EntryJournal& operator=(const EntryJournal&) = delete;

  void Add(const ListRecord& entry) {
    if (filled_ == kBufferEntries) HandOver();
    std::memcpy(buffers_[current_].get() + filled_ * kEntrySize, entry.bytes.data(), kEntrySize);
    ++filled_;
    ++added_;
  }
  std::uint64_t size() const noexcept { return added_; }

  // After the last Add: every entry is in the file, to be read.
  void Seal();
  // After Seal: the entries in the order they were added, one a call; nullptr after the
  // last. Each stays valid until the next call.
  const ListRecord* Next();
  // After Seal: the entry at `place` (the count of entries added before it).
  void Fetch(std::uint64_t place, ListRecord& entry) const;

 private:
  static constexpr std::size_t kBufferEntries = std::size_t{6} * 1024;  // about a MiB
  static constexpr std::size_t kBuffers = BufferThread::kMostInProgress + 1;

  // The buffer being filled goes to the file; the next is one no write holds.
  void HandOver();
  void Settle(const BufferThread::Outcome& outcome, std::size_t count) const;

  std::unique_ptr<SpillFile> file_;  // made when a buffer is full
  std::unique_ptr<BufferThread> writer_;
  std::array<std::unique_ptr<char[]>, kBuffers> buffers_;
  std::array<std::size_t, kBuffers> handed_{};  // bytes handed over from each buffer
  std::size_t current_ = 0;
  std::size_t filled_ = 0;  // entries in the current buffer
  std::uint64_t added_ = 0;
  // Reading back: the buffer read into, what it holds, the next of it, where the file is.
  std::size_t read_count_ = 0;
  std::size_t read_at_ = 0;
  std::uint64_t next_read_ = 0;
  ListRecord current_entry_;
};

}  // namespace vorn
