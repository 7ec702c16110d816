#include "convert/jsonl_line_batches.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "convert/jsonl_written_line.h"
#include "platform/buffer_thread.h"
#include "platform/numbered_error.h"

namespace vorn {

namespace {

// Workers beside the job's own thread, the reader's and the writer's: a few are enough for
// the matching to keep up with the copies of the bytes.
std::size_t WorkerCount() {
  const unsigned processors = std::thread::hardware_concurrency();
  return processors <= 1 ? 0 : std::min<std::size_t>(3, processors - 1);
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t\r") == line.npos; }

}  // namespace

struct JsonlLineBatches::Batch {
  struct Matched {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::uint32_t newlines_before = 0;  // line ends in the batch before this line
    bool made = false;                  // the entry was made
    ListRecord entry;
  };

  std::unique_ptr<char[]> text = std::make_unique_for_overwrite<char[]>(kBatchBytes);
  std::size_t capacity = kBatchBytes;
  std::size_t size = 0;
  bool ends_input = false;  // a line without an end at its end is a line all the same
  bool matched = false;

  // The matching: lines from the start up to `matched_to`; the ones after it are found when
  // they are handed back. Room for kMostMatched is set aside at once (so that adding one
  // never allocates) and filled as far as the batches need.
  std::vector<Matched> matches = [] {
    std::vector<Matched> room;
    room.reserve(kMostMatched);
    return room;
  }();
  std::size_t match_count = 0;
  std::size_t matched_to = 0;
  std::uint32_t newlines = 0;  // line ends before matched_to

  std::string_view Line(std::size_t begin, std::size_t end) const {
    return {text.get() + begin, end - begin};
  }
  // Where the line from `at` ends: its line feed, or the end of the text.
  std::size_t LineEnd(std::size_t at) const {
    const void* const newline = std::memchr(text.get() + at, '\n', size - at);
    return newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - text.get())
                   : size;
  }

  // Finds the lines and, with a builder, makes the entries it can.
  void MatchLines(EntryBuilder* builder) noexcept {
    std::size_t at = 0;
    match_count = 0;
    newlines = 0;
    while (at < size && match_count < kMostMatched) {
      const std::size_t end = LineEnd(at);
      if (!IsBlank(Line(at, end))) {
        if (match_count == matches.size()) matches.emplace_back();
        Matched& match = matches[match_count++];
        match.begin = static_cast<std::uint32_t>(at);
        match.end = static_cast<std::uint32_t>(end);
        match.newlines_before = newlines;
        match.made = false;
        if (builder != nullptr) {
          builder->Begin(0);
          match.made = MatchWrittenLine(Line(at, end), *builder);
          if (match.made) match.entry = builder->entry();
        }
      }
      if (end == size) {
        at = size;
        break;
      }
      ++newlines;
      at = end + 1;
    }
    matched_to = at;
  }
};

JsonlLineBatches::JsonlLineBatches(InputFile& input) : input_(input) {
  ring_.push_back(std::make_unique<Batch>());
}

JsonlLineBatches::~JsonlLineBatches() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  to_match_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool JsonlLineBatches::Take(Line& line) {
  for (;;) {
    if (current_ != nullptr) {
      const Batch& batch = *current_;
      if (next_match_ < batch.match_count) {
        const Batch::Matched& match = batch.matches[next_match_++];
        line.text = batch.Line(match.begin, match.end);
        line.entry = match.made ? &match.entry : nullptr;
        line.number = line_base_ + match.newlines_before + 1;
        return true;
      }
      while (after_matched_ < batch.size) {
        const std::size_t begin = after_matched_;
        const std::size_t end = batch.LineEnd(begin);
        after_matched_ = end < batch.size ? end + 1 : batch.size;
        ++lines_after_matched_;
        if (IsBlank(batch.Line(begin, end))) continue;
        line.text = batch.Line(begin, end);
        line.entry = nullptr;
        line.number = line_base_ + batch.newlines + lines_after_matched_;
        return true;
      }
      line_base_ += batch.newlines + lines_after_matched_;
      ReleaseOldest();
    }
    FillAhead();
    if (released_ == filled_) {
      // Every line before it has been handed back: now is when reading in line would
      // have met the failure.
      if (input_.failed()) input_.Peek();
      if (too_long_) {
        RaiseError(error::kBadFileMode, input_.name(),
                   "line " + std::to_string(line_base_ + 1) + ": longer than " +
                       std::to_string(kLongestLine) + " bytes");
      }
      return false;
    }
    current_ = &AwaitOldest();
    next_match_ = 0;
    after_matched_ = current_->matched_to;
    lines_after_matched_ = 0;
  }
}

void JsonlLineBatches::FillAhead() {
  // Without workers, a batch is filled only when the one before has been handed back.
  const std::size_t ahead = workers_.empty() ? 1 : ring_.size();
  while (!input_done_ && !long_in_flight_ && filled_ - released_ < ahead) {
    Batch& batch = *ring_[filled_ % ring_.size()];
    // With lines in hand, a pipe or a terminal is not waited for: they are read first.
    if (!Fill(batch, /*may_wait=*/filled_ == released_)) break;
    {
      const std::lock_guard lock(mutex_);
      ++filled_;
    }
    to_match_.notify_one();
    // An input of more than one batch is worth the workers; not standard input read from a
    // file, whose offset the next reader of it shares: it is read no further ahead than
    // reading line by line reads it.
    if (workers_.empty() && !workers_refused_ && !input_done_ &&
        !(input_.is_standard_input() && input_.is_regular())) {
      StartWorkers();
      return FillAhead();
    }
  }
}

bool JsonlLineBatches::Fill(Batch& batch, bool may_wait) {
  batch.matched = false;
  batch.ends_input = false;
  batch.size = carried_.size();
  std::memcpy(batch.text.get(), carried_.data(), carried_.size());
  carried_.clear();
  if (!began_) {
    began_ = true;
    if (input_.PeekQuietly().starts_with("\xEF\xBB\xBF")) input_.Consume(3);
  }
  while (batch.size < batch.capacity) {
    if (!may_wait && input_.WouldWait()) break;
    const std::string_view chunk = input_.PeekQuietly();
    if (chunk.empty()) {
      input_done_ = true;
      batch.ends_input = !input_.failed();
      break;
    }
    const std::size_t step = std::min(chunk.size(), batch.capacity - batch.size);
    std::memcpy(batch.text.get() + batch.size, chunk.data(), step);
    batch.size += step;
    input_.Consume(step);
    // A pipe or a terminal gives its lines as they come: those that have come are read
    // without waiting for more (a line that is no entry is told of as soon as it is typed).
    // Standard input is read a buffer at a time, as reading line by line reads it.
    if ((!input_.is_regular() || input_.is_standard_input()) &&
        std::memchr(chunk.data(), '\n', step) != nullptr) {
      break;
    }
  }
  if (batch.ends_input) return batch.size > 0;
  // The batch ends after its last line end; what follows it begins the next.
  const std::size_t last = batch.Line(0, batch.size).rfind('\n');
  if (last == std::string_view::npos) {
    if (input_.failed()) return false;  // a read failed inside the line: it is no entry
    if (batch.size < batch.capacity) {
      // Not one whole line came without waiting: the next fill goes on with it.
      carried_.assign(batch.text.get(), batch.size);
      return false;
    }
    ReadLongLine(batch);  // a line longer than a batch
    return batch.size > 0;
  }
  const std::size_t whole = last + 1;
  carried_.assign(batch.text.get() + whole, batch.size - whole);
  batch.size = whole;
  return true;
}

void JsonlLineBatches::ReadLongLine(Batch& batch) {
  std::size_t searched = 0;
  for (;;) {
    // The line began the batch: it is as long as where it ends.
    const std::size_t length = batch.LineEnd(searched);
    const bool ended = length < batch.size;
    if (length > kLongestLine) {
      too_long_ = true;
      input_done_ = true;
      batch.size = 0;
      return;
    }
    if (ended || batch.ends_input) {
      const std::size_t whole = ended ? length + 1 : length;
      carried_.assign(batch.text.get() + whole, batch.size - whole);
      batch.size = whole;
      long_in_flight_ = batch.capacity > kBatchBytes;
      return;
    }
    const std::string_view chunk = input_.PeekQuietly();
    if (chunk.empty()) {
      input_done_ = true;
      batch.ends_input = !input_.failed();
      if (input_.failed()) {
        batch.size = 0;
        return;
      }
      continue;
    }
    searched = batch.size;
    if (batch.size + chunk.size() > batch.capacity) {
      // The one room for a long line, made once and kept: the line so far is at most the
      // longest, and one more buffer of the input fits after it. Freed and made again, it
      // would stay in the heap as memory the program holds.
      if (long_text_ == nullptr) long_text_ = std::make_unique_for_overwrite<char[]>(kLongLineRoom);
      std::memcpy(long_text_.get(), batch.text.get(), batch.size);
      std::swap(batch.text, long_text_);
      batch.capacity = kLongLineRoom;
    }
    std::memcpy(batch.text.get() + batch.size, chunk.data(), chunk.size());
    batch.size += chunk.size();
    input_.Consume(chunk.size());
  }
}

void JsonlLineBatches::StartWorkers() {
  const std::size_t count = WorkerCount();
  workers_refused_ = true;  // unless they start
  if (count == 0) return;
  while (ring_.size() < 2 * count) {
    auto* const batch = new (std::nothrow) Batch;
    if (batch == nullptr) return;
    ring_.emplace_back(batch);
  }
  workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::thread worker;
    if (!StartThreadOfTheProgram(worker, [this] { Work(); })) break;
    workers_.push_back(std::move(worker));
  }
  workers_refused_ = workers_.empty();
}

void JsonlLineBatches::Work() noexcept {
  ImportStamp unused;
  EntryBuilder builder(unused, Warnings::None(), input_.name());
  std::unique_lock lock(mutex_);
  for (;;) {
    to_match_.wait(lock, [this] { return stopping_ || claimed_ < filled_; });
    if (stopping_) return;
    Batch& batch = *ring_[claimed_++ % ring_.size()];
    lock.unlock();
    batch.MatchLines(&builder);
    lock.lock();
    batch.matched = true;
    // The job's thread is woken only when it waits, and for the batch it waits for.
    if (awaited_ == &batch) matched_.notify_one();
  }
}

JsonlLineBatches::Batch& JsonlLineBatches::AwaitOldest() {
  Batch& batch = *ring_[released_ % ring_.size()];
  if (workers_.empty()) {
    // Without workers every line is read in line, as it comes.
    claimed_ = filled_;
    batch.MatchLines(nullptr);
    return batch;
  }
  std::unique_lock lock(mutex_);
  awaited_ = &batch;
  matched_.wait(lock, [&batch] { return batch.matched; });
  awaited_ = nullptr;
  return batch;
}

void JsonlLineBatches::ReleaseOldest() {
  Batch& batch = *current_;
  current_ = nullptr;
  if (batch.capacity > kBatchBytes) {
    std::swap(batch.text, long_text_);
    batch.capacity = kBatchBytes;
    long_in_flight_ = false;
  }
  ++released_;
}

}  // namespace vorn
