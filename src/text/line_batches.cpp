#include "text/line_batches.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/buffer_thread.h"

namespace vorn {

namespace {

// Workers beside the job's own thread, the reader's and the writer's: a few are enough for
// the matching to keep up with the copies of the bytes.
std::size_t WorkerCount() {
  const unsigned processors = std::thread::hardware_concurrency();
  return processors <= 1 ? 0 : std::min<std::size_t>(3, processors - 1);
}

}  // namespace

std::size_t LineBatches::Batch::LineEnd(std::size_t at) const {
  const void* const newline = std::memchr(text.get() + at, '\n', size - at);
  return newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - text.get()) : size;
}

LineBatches::LineBatches(InputFile& input, LongLines long_lines, SkippedLine skip,
                         MatcherMaker make_matcher)
    : input_(input), long_lines_(long_lines), skip_(skip), make_matcher_(std::move(make_matcher)) {
  ring_.push_back(std::make_unique<Batch>());
}

LineBatches::~LineBatches() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  to_match_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

const LineBatches::Batch* LineBatches::Take() {
  if (current_ != nullptr) ReleaseOldest();
  FillAhead();
  if (released_ == filled_) {
    // Every batch before it has been handed back: now is when reading in line would have
    // met the failure.
    if (input_.failed()) input_.Peek();
    return nullptr;
  }
  current_ = &AwaitOldest();
  return current_;
}

void LineBatches::FillAhead() {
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
    // file, whose offset the next reader of it shares.
    if (workers_.empty() && !workers_refused_ && !input_done_ &&
        !(input_.is_standard_input() && input_.is_regular())) {
      StartWorkers();
      return FillAhead();
    }
  }
}

bool LineBatches::Fill(Batch& batch, bool may_wait) {
  batch.matched = false;
  batch.ends_input = false;
  batch.size = carried_.size();
  std::memcpy(batch.text.get(), carried_.data(), carried_.size());
  carried_.clear();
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
    // Standard input is read a buffer at a time, as reading in line reads it.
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
    return EndInsideLine(batch);
  }
  const std::size_t whole = last + 1;
  carried_.assign(batch.text.get() + whole, batch.size - whole);
  batch.size = whole;
  return true;
}

bool LineBatches::EndInsideLine(Batch& batch) {
  if (long_lines_ == LongLines::kSplit) return true;
  ReadLongLine(batch);
  return batch.size > 0;
}

void LineBatches::ReadLongLine(Batch& batch) {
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

void LineBatches::StartWorkers() {
  const std::size_t count = buffer_sizes::kThreads ? WorkerCount() : 0;
  workers_refused_ = true;  // unless they start
  if (count == 0) return;
  while (ring_.size() < 2 * count) {
    auto* const batch = new (std::nothrow) Batch;
    if (batch == nullptr) return;
    ring_.emplace_back(batch);
  }
  while (matchers_.size() < count) matchers_.push_back(make_matcher_());
  workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::thread worker;
    LineMatcher& matcher = *matchers_[i];
    if (!StartThreadOfTheProgram(worker, [this, &matcher] { Work(matcher); })) break;
    workers_.push_back(std::move(worker));
  }
  workers_refused_ = workers_.empty();
}

void LineBatches::Work(LineMatcher& matcher) noexcept {
  std::unique_lock lock(mutex_);
  for (;;) {
    to_match_.wait(lock, [this] { return stopping_ || claimed_ < filled_; });
    if (stopping_) return;
    Batch& batch = *ring_[claimed_++ % ring_.size()];
    lock.unlock();
    MatchLines(batch, &matcher);
    lock.lock();
    batch.matched = true;
    // The job's thread is woken only when it waits, and for the batch it waits for.
    if (awaited_ == &batch) matched_.notify_one();
  }
}

void LineBatches::MatchLines(Batch& batch, LineMatcher* matcher) const noexcept {
  // Counted here and stored at the end: the batch is read once it is matched.
  std::size_t at = 0;
  std::size_t count = 0;
  std::uint32_t newlines = 0;
  while (at < batch.size && count < kMostMatched) {
    const std::size_t end = batch.LineEnd(at);
    const std::size_t next = end < batch.size ? end + 1 : batch.size;
    const std::string_view line = batch.Line(at, next);
    if (!skip_(line)) {
      if (count == batch.matches.size()) batch.matches.emplace_back();
      Matched& match = batch.matches[count++];
      match.begin = static_cast<std::uint32_t>(at);
      match.end = static_cast<std::uint32_t>(end);
      match.newlines_before = newlines;
      match.made = matcher != nullptr && matcher->Match(line, match.entry);
    }
    at = next;
    if (end < batch.size) ++newlines;
  }
  batch.match_count = count;
  batch.newlines = newlines;
  batch.matched_to = at;
}

LineBatches::Batch& LineBatches::AwaitOldest() {
  Batch& batch = *ring_[released_ % ring_.size()];
  if (workers_.empty()) {
    // Without workers every line is read in line, as it comes; a build that starts no
    // threads matches them here instead, as the workers would.
    claimed_ = filled_;
    LineMatcher* matcher = nullptr;
    if constexpr (!buffer_sizes::kThreads) {
      if (matchers_.empty()) matchers_.push_back(make_matcher_());
      matcher = matchers_.front().get();
    }
    MatchLines(batch, matcher);
    return batch;
  }
  std::unique_lock lock(mutex_);
  awaited_ = &batch;
  matched_.wait(lock, [&batch] { return batch.matched; });
  awaited_ = nullptr;
  return batch;
}

void LineBatches::ReleaseOldest() {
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
