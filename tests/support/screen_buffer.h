#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace vorn {

// A 25-row, 80-column console in memory that behaves as the old text screen did: the text
// area is rows 1 to 24, row 25 is never written, a line end on row 24 scrolls the text
// area up. The tests read the old screen's pictures off it.
class ScreenBuffer : public Console {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  struct Cell {
    char character = ' ';
    int foreground = colour::kLightGrey;
    int background = colour::kBlack;
  };

  // The cursor starts at column 1 of `start_row` (1 to 25).
  explicit ScreenBuffer(int start_row = 1);

  int CursorRow() override;
  void PlaceCursor(int row, int column) override;
  void SetColour(int foreground, int background) override;
  void WriteText(std::string_view text) override;
  void WriteLine(std::string_view text) override;
  void Beep() override;
  void DrawMark(int row, int column, char mark) override;
  void Flush() override {}
  void Restore() noexcept override {}

  // What the tests look at (rows and columns 1-based).
  void FillRow(int row, std::string_view text);
  std::string RowText(int row) const;
  const Cell& CellAt(int row, int column) const;
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  int beeps() const { return beeps_; }

 private:
  void BeforeOutput();
  void NextRow();
  void ScrollTextArea();

  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  int row_;
  int column_ = 1;
  int foreground_ = colour::kLightGrey;
  int background_ = colour::kBlack;
  int beeps_ = 0;
  bool scroll_before_output_ = false;
};

}  // namespace vorn
