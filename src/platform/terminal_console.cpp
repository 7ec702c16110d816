#include "platform/terminal_console.h"

#include <ctime>

#include <algorithm>
#include <limits>
#include <string>

#include "platform/signal_cleanup.h"
#include "platform/system_calls.h"

namespace vorn {

namespace {

constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr std::string_view kCentredDotInUtf8 = "\xc2\xb7";

std::int64_t SteadyMilliseconds() {
  timespec now{};
  sys::ReadClock(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::string Csi(int count, char final_byte) { return "\x1b[" + std::to_string(count) + final_byte; }

// The console palette orders its colours blue, green, cyan, red, ...; SGR orders them red,
// green, yellow, blue, ... Colours 8 to 15 are the bright forms of 0 to 7 in both.
constexpr int kSgrOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
int SgrForeground(int colour) { return (colour < 8 ? 30 : 90) + kSgrOrder[colour & 7]; }
int SgrBackground(int colour) { return (colour < 8 ? 40 : 100) + kSgrOrder[colour & 7]; }

bool AlwaysInForeground() { return true; }

// Rows the console must be able to move up: the three that make room for the banner.
constexpr int kRowsMovedUp = 3;

}  // namespace

TerminalConsole::TerminalConsole(int fd, Options options)
    : out_(fd, options.behind),
      options_(options),
      // A terminal too low to move back up over the rows that make room for the banner
      // starts as if at the top, which needs no room made.
      row_(options.rows > 0 && options.rows <= kRowsMovedUp ? 1 : kTextRows),
      last_mark_time_(std::numeric_limits<std::int64_t>::min() / 2) {
  if (options_.milliseconds == nullptr) options_.milliseconds = SteadyMilliseconds;
  if (options_.in_foreground == nullptr) options_.in_foreground = AlwaysInForeground;
}

void TerminalConsole::CatchUpAfterResume() {
  if (!SignalCleanup::TakeResumed() && !in_background_) return;
  in_background_ = !options_.in_foreground();
  if (in_background_) return;
  // The shell has left the cursor at the start of a fresh line.
  out_.Append('\r');
  out_.Append(colour_sequence_);
  out_.Append(line_);
  column_ = 1 + static_cast<int>(line_.size());
}

std::string TerminalConsole::Shown(std::string_view text) const {
  // C0 controls and DEL, and in UTF-8 the C1 controls (U+0080 to U+009F, C2 80 to C2 9F).
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1 = options_.utf8 && byte == 0xc2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9f;
    if (byte < 0x20 || byte == 0x7f || c1) {
      shown.push_back('?');
      if (c1) ++i;
    } else {
      shown.push_back(text[i]);
    }
  }
  return shown;
}

void TerminalConsole::MoveCursor(int row, int column) {
  row = std::clamp(row, 1, kTextRows);
  if (row < row_) out_.Append(Csi(row_ - row, 'A'));
  if (row > row_) out_.Append(Csi(row - row_, 'B'));
  if (column != column_) {
    if (column == 1) {
      out_.Append('\r');
    } else {
      out_.Append(Csi(column, 'G'));
    }
  }
  if (row != row_) line_.clear();
  row_ = row;
  column_ = column;
}

void TerminalConsole::ShowPendingMark() {
  CatchUpAfterResume();
  if (!mark_pending_ || in_background_) return;
  mark_pending_ = false;
  MoveCursor(mark_row_, mark_column_);
  if (mark_ == kCentredDot && options_.utf8) {
    out_.Append(kCentredDotInUtf8);
  } else {
    out_.Append(mark_);
  }
  ++column_;
  last_mark_time_ = options_.milliseconds();
}

void TerminalConsole::PlaceCursor(int row, int column) {
  ShowPendingMark();
  MoveCursor(row, column);
}

void TerminalConsole::SetColour(int foreground, int background) {
  ShowPendingMark();
  if (!options_.colour) return;
  colour_sequence_ = "\x1b[" + std::to_string(SgrForeground(foreground)) + ";" +
                     std::to_string(SgrBackground(background)) + "m";
  out_.Append(colour_sequence_);
  if (!coloured_) {
    coloured_ = true;
    SignalCleanup::RestoreTerminalWith(out_.fd(), kResetAttributes);
  }
}

void TerminalConsole::WriteText(std::string_view text) {
  ShowPendingMark();
  const std::string shown = Shown(text);
  out_.Append(shown);
  if (column_ == 1) line_.clear();
  if (column_ == 1 + static_cast<int>(line_.size())) line_ += shown;
  column_ += static_cast<int>(shown.size());
}

void TerminalConsole::WriteLine(std::string_view text) {
  WriteText(text);
  out_.Append("\r\n");
  row_ = std::min(row_ + 1, kTextRows);
  column_ = 1;
  line_.clear();
  out_.Flush();
}

void TerminalConsole::Beep() {
  ShowPendingMark();
  out_.Append('\a');
}

void TerminalConsole::DrawMark(int row, int column, char mark) {
  mark_pending_ = true;
  mark_row_ = row;
  mark_column_ = column;
  mark_ = mark;
  if (options_.milliseconds() - last_mark_time_ < kMarkInterval) return;
  ShowPendingMark();
  out_.Flush();
}

void TerminalConsole::Flush() {
  ShowPendingMark();
  out_.Flush();
}

void TerminalConsole::Restore() noexcept {
  if (coloured_) {
    out_.Append(kResetAttributes);
    coloured_ = false;
    colour_sequence_.clear();
  }
  out_.FlushQuietly();
  SignalCleanup::RestoreTerminalWith(out_.fd(), "");
}

}  // namespace vorn
