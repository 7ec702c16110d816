#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/numbered_error.h"
#include "platform/output_file.h"
#include "platform/system_calls.h"
#include "platform/terminal_console.h"

namespace vorn {

void ScreenStream::Flush() {
  if (pending_.empty()) return;
  // A failed write of the output comes first; what is pending was made before it and is
  // shown with its report, as it would have been.
  if (behind_ != nullptr) behind_->Settle();
  const bool written = sys::WriteAll(fd_, pending_.data(), pending_.size()) >= 0;
  const int saved = errno;
  pending_.clear();
  if (!written) RaiseErrno(saved, FileAction::kWrite);
}

void ScreenStream::FlushQuietly() noexcept {
  if (pending_.empty()) return;
  if (behind_ != nullptr) behind_->AwaitQuietly();
  sys::WriteAll(fd_, pending_.data(), pending_.size());
  pending_.clear();
}

void PlainConsole::PlaceCursor(int, int) {
  if (!line_started_) return;
  out_.Append('\n');
  line_started_ = false;
}

void PlainConsole::WriteText(std::string_view text) {
  out_.Append(text);
  if (!text.empty()) line_started_ = true;
}

void PlainConsole::WriteLine(std::string_view text) {
  out_.Append(text);
  out_.Append('\n');
  line_started_ = false;
  out_.Flush();
}

void PlainConsole::ConfirmShown() {
  out_.Flush();
  if (sys::PipeReaderGone(out_.fd())) RaiseErrno(EPIPE, FileAction::kWrite);
}

namespace {

bool EnvironmentSet(const char* name) {
  const char* value = sys::Environment(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

std::unique_ptr<Console> ConsoleForStandardOutput(WritesBehind& behind) {
  const char* term = sys::Environment("TERM");
  const bool dumb = term != nullptr && std::string_view(term) == "dumb";
  if (!sys::IsTerminal(STDOUT_FILENO) || dumb) {
    return std::make_unique<PlainConsole>(STDOUT_FILENO, &behind);
  }
  TerminalConsole::Options options;
  options.colour = !EnvironmentSet("NO_COLOR");
  // Only the character set is taken from the locale: it decides how the progress mark's
  // centred dot is shown. Nothing else the program does depends on the locale.
  options.utf8 = sys::UseLocaleCharacterSet();
  options.rows = sys::TerminalRows(STDOUT_FILENO);
  options.in_foreground = [] { return sys::InForeground(STDOUT_FILENO); };
  options.behind = &behind;
  return std::make_unique<TerminalConsole>(STDOUT_FILENO, options);
}

}  // namespace vorn
