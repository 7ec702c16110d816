#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vorn::testing {

// One character cell of a captured terminal screen, with its SGR colours (-1: default).
struct ScreenCell {
  std::string glyph = " ";  // UTF-8
  int foreground = -1;
  int background = -1;
};

// An 80-column terminal in tmux, 25 rows unless told, on a server of its own, for looking
// at what a person sees.
class TmuxScreen {
 public:
  explicit TmuxScreen(int rows = 25);
  ~TmuxScreen();
  TmuxScreen(const TmuxScreen&) = delete;
  TmuxScreen& operator=(const TmuxScreen&) = delete;

  // Runs the shell script `script` in the terminal, in `directory`, and waits until it has
  // finished; gives its exit code. The variable VORN holds the binary under test. `shell`
  // runs it.
  int Run(const std::filesystem::path& directory, const std::string& script,
          const std::string& shell = "sh");

  // Types keys into the terminal (tmux's names: "C-c" is Ctrl-C), while a script runs.
  void SendKeys(const std::string& keys) const;

  // The screen's rows as text (trailing blanks dropped) and as cells.
  std::vector<std::string> Rows() const;
  std::vector<std::vector<ScreenCell>> Cells() const;
  // Every row written so far, those scrolled off the top included, trailing blank rows
  // dropped.
  std::vector<std::string> History() const;
  // The title the programs in the terminal have given it.
  std::string Title() const;

 private:
  std::string Tmux(const std::string& arguments) const;

  int rows_;
  std::string socket_;
  std::filesystem::path work_;
};

// Parses one row of `tmux capture-pane -p -e` output into cells, starting from and
// updating the colours in force.
std::vector<ScreenCell> ParseCapturedRow(const std::string& row, int& foreground, int& background);

}  // namespace vorn::testing
