#include "curate/entry_journal.h"

#include <algorithm>

#include "platform/buffer_sizes.h"
#include "platform/numbered_error.h"

namespace vorn {

EntryJournal::EntryJournal() {
  for (std::unique_ptr<char[]>& buffer : buffers_) {
    buffer = std::make_unique_for_overwrite<char[]>(kBufferEntries * kEntrySize);
  }
}

EntryJournal::~EntryJournal() {
  // The writes in progress end before their buffers go; their outcomes do not matter now.
  if (writer_) writer_->AwaitAll();
}

void EntryJournal::Settle(const BufferThread::Outcome& outcome, std::size_t count) const {
  if (outcome.errno_value != 0) RaiseErrno(outcome.errno_value, FileAction::kWrite, file_->name());
  if (outcome.transferred != count) {
    RaiseError(error::kDiskFull, file_->name(), "the disk took only part of a write");
  }
}

void EntryJournal::HandOver() {
  const std::size_t count = filled_ * kEntrySize;
  filled_ = 0;
  if (count == 0) return;
  if (!file_) {
    file_ = std::make_unique<SpillFile>();
    if constexpr (buffer_sizes::kThreads) {
      writer_ = BufferThread::Start(file_->descriptor(), BufferThread::Direction::kWrite);
    }
  }
  const std::uint64_t offset = file_->Reserve(count);
  if (!writer_) {
    file_->WriteAt(buffers_[current_].get(), count, offset);
    return;
  }
  // The buffer filled next was handed over kBuffers turns ago: with at most one fewer in
  // progress, its write is done once the oldest is collected here.
  if (writer_->InProgress() == BufferThread::kMostInProgress) {
    const std::size_t oldest = (current_ + kBuffers - BufferThread::kMostInProgress) % kBuffers;
    Settle(writer_->Collect(), handed_[oldest]);
  }
  handed_[current_] = count;
  writer_->Transfer(buffers_[current_].get(), count);
  current_ = (current_ + 1) % kBuffers;
}

void EntryJournal::Seal() {
  if (!file_) {
    // All in the first buffer: read from there.
    read_count_ = filled_;
    next_read_ = filled_;
    return;
  }
  HandOver();
  if (!writer_) return;
  while (writer_->InProgress() > 0) {
    const std::size_t oldest = (current_ + kBuffers - writer_->InProgress()) % kBuffers;
    Settle(writer_->Collect(), handed_[oldest]);
  }
}

const ListRecord* EntryJournal::Next() {
  if (read_at_ == read_count_) {
    const std::uint64_t left = added_ - next_read_;
    if (left == 0) return nullptr;
    read_count_ = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBufferEntries));
    read_at_ = 0;
    file_->ReadAt(buffers_[0].get(), read_count_ * kEntrySize, next_read_ * kEntrySize);
    next_read_ += read_count_;
  }
  std::memcpy(current_entry_.bytes.data(), buffers_[0].get() + read_at_++ * kEntrySize, kEntrySize);
  return &current_entry_;
}

void EntryJournal::Fetch(std::uint64_t place, ListRecord& entry) const {
  if (!file_) {
    std::memcpy(entry.bytes.data(), buffers_[0].get() + place * kEntrySize, kEntrySize);
    return;
  }
  file_->ReadAt(entry.bytes.data(), kEntrySize, place * kEntrySize);
}

}  // namespace vorn
