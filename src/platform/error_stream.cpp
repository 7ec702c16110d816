#include "platform/error_stream.h"

#include <unistd.h>

#include <ctime>
#include <string>

#include "platform/output_file.h"
#include "platform/system_calls.h"

namespace vorn {

namespace {

constexpr std::int64_t kQuietStart = 1000;  // no progress for jobs shorter than this
constexpr std::int64_t kRedrawInterval = 100;
constexpr std::string_view kEraseLine = "\r\x1b[K";

std::int64_t SteadyMilliseconds() {
  timespec now{};
  sys::ReadClock(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool SmartTerminal(int fd) {
  const char* term = sys::Environment("TERM");
  return sys::IsTerminal(fd) && !(term != nullptr && std::string_view(term) == "dumb");
}

// The line with every control character a question mark: C0, DEL and, as UTF-8, C1. A file
// name may hold any byte but a slash, and a terminal would act on them.
void AppendShowable(ScreenStream& out, std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x20 || byte == 0x7F) {
      out.Append('?');
    } else if (byte == 0xC2 && i + 1 < line.size() &&
               static_cast<unsigned char>(line[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(line[i + 1]) <= 0x9F) {
      out.Append('?');
      ++i;
    } else {
      out.Append(line[i]);
    }
  }
}

}  // namespace

ErrorStream::ErrorStream(bool progress_wanted, WritesBehind& behind)
    : behind_(behind),
      out_(STDERR_FILENO, &behind),
      terminal_(sys::IsTerminal(STDERR_FILENO)),
      progress_(progress_wanted && SmartTerminal(STDERR_FILENO)),
      start_(SteadyMilliseconds()),
      last_drawn_(start_) {}

void ErrorStream::AppendLine(std::string_view line) {
  if (terminal_) {
    AppendShowable(out_, line);
  } else {
    out_.Append(line);
  }
}

void ErrorStream::Print(std::string_view line) {
  // Nothing made after a write of the output that failed may show, not even pending: that
  // failure first.
  behind_.Settle();
  ClearProgress();
  AppendLine(line);
  out_.Append('\n');
  out_.Flush();
}

void ErrorStream::PrintQuietly(std::string_view line) noexcept {
  ClearProgressQuietly();
  AppendLine(line);
  out_.Append('\n');
  out_.FlushQuietly();
}

bool ErrorStream::ProgressDue() {
  if (!progress_) return false;
  const std::int64_t now = SteadyMilliseconds();
  if (now - start_ < kQuietStart || now - last_drawn_ < kRedrawInterval) return false;
  last_drawn_ = now;
  return true;
}

void ErrorStream::ShowProgress(std::string_view text) {
  behind_.Settle();
  out_.Append(kEraseLine);
  AppendLine(text);
  out_.Flush();
  progress_shown_ = true;
}

void ErrorStream::ClearProgress() {
  if (!progress_shown_) return;
  progress_shown_ = false;
  out_.Append(kEraseLine);
  out_.Flush();
}

void ErrorStream::ClearProgressQuietly() noexcept {
  if (!progress_shown_) return;
  progress_shown_ = false;
  out_.Append(kEraseLine);
  out_.FlushQuietly();
}

std::int64_t ErrorStream::Elapsed() const { return SteadyMilliseconds() - start_; }

bool StandardOutputIsTerminal() { return sys::IsTerminal(STDOUT_FILENO); }

}  // namespace vorn
