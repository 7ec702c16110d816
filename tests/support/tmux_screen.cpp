/*
 * Runs a shell script inside a real tmux terminal and reads back what the screen shows. Run starts
 * a private server, waits for the script's exit code to appear in a file and then for the picture
 * to settle. The session stays up afterwards, so Rows, Cells, History, Title and SendKeys work on
 * it until the next Run or the destructor kills the server. They need a Run first, as that is what
 * names the socket.
 */
#include "support/tmux_screen.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {

namespace {

// Returns what the command printed and ignores its exit status, so callers judge success by the
// text.
std::string Capture(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
    output.append(buffer, got);
  ::pclose(pipe);
  return output;
}

// Nothing is special inside single quotes except the quote itself, which is written by closing,
// escaping and reopening: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// A final newline adds no empty line, but blank lines within the text are kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Applies one colour sequence to the running colours, where -1 stands for the terminal's default.
// Codes not handled here, such as 1, change nothing.
void ApplySgr(const std::string& parameters, int& foreground, int& background) {
  std::vector<int> codes;
  std::size_t start = 0;
  while (start <= parameters.size()) {
    const std::size_t end = std::min(parameters.find(';', start), parameters.size());
    // An empty parameter counts as 0, so an empty list is a full reset.
    codes.push_back(end > start ? std::stoi(parameters.substr(start, end - start)) : 0);
    start = end + 1;
  }
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const int code = codes[i];
    if (code == 0) {
      foreground = background = -1;
    } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
      foreground = code;
    } else if (code == 39) {
      foreground = -1;
    } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
      background = code;
    } else if (code == 49) {
      background = -1;
    } else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      // 256-colour form: the first sixteen map back onto the basic codes.
      const int index = codes[i + 2];
      // Index 9 gives 61, hence 91 as a foreground, while index 3 gives 43 as a background.
      const int basic = index < 8 ? index : 60 + (index - 8);
      (code == 38 ? foreground : background) = (code == 38 ? 30 : 40) + basic;
      // Steps over the 5 and the index, which would otherwise be read as codes themselves.
      i += 2;
    }
  }
}

}  // namespace

// The colours are passed by reference and left as the row's end has them, so the caller can carry
// them into the next row.
std::vector<ScreenCell> ParseCapturedRow(const std::string& row, int& foreground, int& background) {
  std::vector<ScreenCell> cells;
  for (std::size_t i = 0; i < row.size();) {
    if (row[i] == '\x1b' && i + 1 < row.size() && row[i + 1] == '[') {
      // Finds the letter that ends the escape sequence. Only 'm' changes colours; other sequences
      // are skipped, and one that is cut off ends the row.
      const std::size_t end = row.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
      if (end == std::string::npos) break;
      if (row[end] == 'm') ApplySgr(row.substr(i + 2, end - i - 2), foreground, background);
      i = end + 1;
      continue;
    }
    // The lead byte of a UTF-8 character tells its length, so a box-drawing character of three
    // bytes becomes one cell.
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(row[i]);
    if (lead >= 0xF0)
      length = 4;
    else if (lead >= 0xE0)
      length = 3;
    else if (lead >= 0xC0)
      length = 2;
    cells.push_back({row.substr(i, length), foreground, background});
    i += length;
  }
  return cells;
}

TmuxScreen::TmuxScreen(int rows) : rows_(rows) {
  char pattern[] = "/tmp/vorn-tmux-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  work_ = pattern;
}

TmuxScreen::~TmuxScreen() {
  try {
    if (!socket_.empty()) Capture("tmux -L " + socket_ + " kill-server 2>/dev/null");
  } catch (...) {
    // The server goes with the test run anyway.
  }
  std::error_code ignored;
  std::filesystem::remove_all(work_, ignored);
}

// An empty configuration file keeps the user's tmux settings out. Error messages are folded into
// the returned text, which is how Run notices a failed start.
std::string TmuxScreen::Tmux(const std::string& arguments) const {
  return Capture("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>&1");
}

int TmuxScreen::Run(const std::filesystem::path& directory, const std::string& script,
                    const std::string& shell) {
  // A server of its own for every run: a server that is still shutting down would refuse
  // the next session.
  if (!socket_.empty()) Capture("tmux -L " + socket_ + " kill-server 2>/dev/null");
  static int runs = 0;
  // The process id separates test programs running side by side, and the counter, shared by all
  // instances, separates runs within one.
  socket_ = "vorn-test-" + std::to_string(::getpid()) + "-" + std::to_string(++runs);
  const auto done = work_ / "exit-code";
  // An exit code left by an earlier run would be taken for this one's.
  std::filesystem::remove(done);
  // The code recorded is that of the script's last command, so a script must not call exit itself:
  // the file would never be written and Run would time out. The final sleep keeps the pane alive
  // to be read and sent keys.
  const std::string body = "cd " + ShellQuote(directory.string()) +
                           " || exit 1\nVORN=" + ShellQuote(VornBinary()) + "\n" + script +
                           "\necho $? > " + ShellQuote(done.string()) + "\nexec sleep 600\n";
  WriteFile(work_ / "script.sh", body);
  std::string environment = "PATH=/usr/bin:/bin TERM=screen LANG=C.UTF-8";
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environment += " " + std::string(name) + "=" + value;
  }
  const std::string started = Tmux(
      "-u new-session -d -x 80 -y " + std::to_string(rows_) + " -s vorn " +
      ShellQuote("env -i " + environment + " " + shell + " " + (work_ / "script.sh").string()));
  if (!started.empty()) throw std::runtime_error("tmux: " + started);
  // Gives up after 1000 waits of 20 ms, about 20 seconds.
  for (int waited = 0; waited < 1000; ++waited) {
    // The shell creates the file before echo writes to it, so existing is not enough; it must also
    // have content.
    if (std::filesystem::exists(done) && !ReadFile(done).empty()) {
      // tmux may still be taking in the last bytes: wait until the screen stands still.
      for (auto before = Rows();;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto now = Rows();
        if (now == before) break;
        before = std::move(now);
      }
      return std::stoi(ReadFile(done));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("the script did not finish in the terminal");
}

// The keys reach the shell unquoted, so one call can send several, and the caller must quote
// anything special to the shell.
void TmuxScreen::SendKeys(const std::string& keys) const { Tmux("send-keys -t vorn " + keys); }

std::vector<std::string> TmuxScreen::Rows() const {
  auto rows = SplitLines(Tmux("capture-pane -p -t vorn"));
  // Gives one string for each screen row even if tmux prints fewer lines.
  rows.resize(static_cast<std::size_t>(rows_));
  // For a row with nothing but spaces the search returns npos, and npos + 1 is 0, so the whole row
  // is erased.
  for (auto& row : rows) row.erase(row.find_last_not_of(' ') + 1);
  return rows;
}

std::vector<std::vector<ScreenCell>> TmuxScreen::Cells() const {
  std::vector<std::vector<ScreenCell>> cells;
  // tmux writes a colour only where it changes, so it carries over from row to row.
  int foreground = -1, background = -1;
  for (const auto& row : SplitLines(Tmux("capture-pane -p -e -t vorn"))) {
    cells.push_back(ParseCapturedRow(row, foreground, background));
  }
  // Rows added here have no cells, so check a row's size before indexing into it.
  cells.resize(static_cast<std::size_t>(rows_));
  return cells;
}

std::vector<std::string> TmuxScreen::History() const {
  // The two lone dashes select everything from the oldest scrolled-off line to the bottom of the
  // screen. Trailing blank rows are dropped, so the count varies, unlike in Rows.
  auto rows = SplitLines(Tmux("capture-pane -p -S - -E - -t vorn"));
  for (auto& row : rows) row.erase(row.find_last_not_of(' ') + 1);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

std::string TmuxScreen::Title() const {
  std::string title = Tmux("display-message -p -t vorn '#{pane_title}'");
  if (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

}  // namespace vorn::testing
