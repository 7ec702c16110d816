#include "curate/entry_journal.h"

#include <algorithm>
#include <utility>

#include "platform/buffer_sizes.h"
#include "platform/numbered_error.h"

namespace vorn {

EntryJournal::EntryJournal() {
  for (std::unique_ptr<char[]>& buffer : buffers_) {
    buffer = std::make_unique_for_overwrite<char[]>(kBufferEntries * kEntrySize);
  }
  segments_.emplace_back();
}

EntryJournal::~EntryJournal() {
  // The writes in progress end before their buffers go; their outcomes do not matter now.
  if (writer_) writer_->AwaitAll();
}

void EntryJournal::NextAreOf(const InputFile* file) {
  Segment segment;
  segment.first_place = added_;
  segment.first_kept = kept_;
  // A segment that holds no entry gives way to the next.
  const bool replacing = segments_.back().first_place == added_;
  if (replacing && segments_.back().file) {
    segments_.back().file.reset();
    --read_again_;
  }
  if (file != nullptr && read_again_ < kMostReadAgain) {
    // A descriptor of its own, which stays open after the input is closed. With none to
    // be had the entries are kept instead.
    segment.file = RereadFile::Of(*file);
    if (segment.file) ++read_again_;
  }
  if (replacing) {
    segments_.back() = std::move(segment);
  } else {
    segments_.push_back(std::move(segment));
  }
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
  // Kept entries that all fit the first buffer stay there.
  if (file_) {
    HandOver();
    while (writer_ && writer_->InProgress() > 0) {
      const std::size_t oldest = (current_ + kBuffers - writer_->InProgress()) % kBuffers;
      Settle(writer_->Collect(), handed_[oldest]);
    }
  }
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    Segment& segment = segments_[i];
    if (!segment.file) continue;
    // A list that gave no entry (the last input) is not read again, whatever becomes of it.
    const std::uint64_t end = i + 1 < segments_.size() ? segments_[i + 1].first_place : added_;
    if (end == segment.first_place) {
      segment.file.reset();
      --read_again_;
      continue;
    }
    segment.file->CheckUnchanged();
  }
}

void EntryJournal::ReadEntries(const Segment& segment, std::uint64_t first, std::size_t count,
                               char* into) const {
  if (segment.file) {
    segment.file->ReadAt(into, count * kEntrySize, first * kEntrySize);
    return;
  }
  const std::uint64_t kept = segment.first_kept + first;
  if (!file_) {
    std::memcpy(into, buffers_[0].get() + kept * kEntrySize, count * kEntrySize);
  } else {
    file_->ReadAt(into, count * kEntrySize, kept * kEntrySize);
  }
}

const EntryJournal::Segment& EntryJournal::SegmentOf(std::uint64_t place) const {
  const auto after = std::upper_bound(
      segments_.begin(), segments_.end(), place,
      [](std::uint64_t at, const Segment& segment) { return at < segment.first_place; });
  return *(after - 1);
}

const ListRecord* EntryJournal::Next() {
  // The buffer read into is one no kept entry is in: the first holds them when no file does.
  char* const read_buffer = buffers_[1].get();
  if (read_at_ == read_count_) {
    if (next_read_ == added_) return nullptr;
    std::uint64_t end = added_;
    for (;; ++reading_segment_) {
      end = reading_segment_ + 1 < segments_.size() ? segments_[reading_segment_ + 1].first_place
                                                    : added_;
      if (next_read_ < end) break;
    }
    const Segment& segment = segments_[reading_segment_];
    read_count_ =
        static_cast<std::size_t>(std::min<std::uint64_t>(end - next_read_, kBufferEntries));
    read_at_ = 0;
    ReadEntries(segment, next_read_ - segment.first_place, read_count_, read_buffer);
    // Looked at after each read: what was read is what the list held when it was first
    // read, or the change is told before any of it is handed on.
    if (segment.file) segment.file->CheckUnchanged();
    next_read_ += read_count_;
  }
  std::memcpy(current_entry_.bytes.data(), read_buffer + read_at_++ * kEntrySize, kEntrySize);
  return &current_entry_;
}

bool EntryJournal::IsListAhead(std::uint64_t& entries) const noexcept {
  if (segments_.size() != 1 || !segments_[0].file) return false;
  entries = segments_[0].file->state().length / kEntrySize;
  return true;
}

void EntryJournal::ReadListAhead(std::uint64_t first, std::size_t count, char* into) const {
  ReadEntries(segments_[0], first, count, into);
  segments_[0].file->CheckUnchanged();
}

void EntryJournal::Recheck() const {
  for (const Segment& segment : segments_) {
    if (segment.file) segment.file->CheckUnchanged();
  }
}

void EntryJournal::Fetch(std::uint64_t place, ListRecord& entry) const {
  const Segment& segment = SegmentOf(place);
  ReadEntries(segment, place - segment.first_place, 1, entry.bytes.data());
}

}  // namespace vorn
