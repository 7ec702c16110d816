/*
 * Keeps a text screen in memory, with each cell holding a character and the colours current when
 * it was written. Text output goes through WriteText, which handles wrapping and, through NextRow,
 * scrolling. FillRow sets a row directly, without moving the cursor or triggering a pending
 * scroll, so a test can lay out old contents first.
 */
#include "support/screen_buffer.h"

#include <algorithm>

namespace vorn {

// A start row of 0 becomes 1; 30 becomes 25 and so ends up on row 24 with a scroll pending.
ScreenBuffer::ScreenBuffer(int start_row) : row_(std::clamp(start_row, 1, kRows)) {
  if (row_ == kRows) {
    // A cursor on the row outside the text area counts as its last row; the text area
    // moves up once before anything is written.
    row_ = kTextRows;
    scroll_before_output_ = true;
  }
}

int ScreenBuffer::CursorRow() { return row_; }

void ScreenBuffer::BeforeOutput() {
  if (!scroll_before_output_) return;
  scroll_before_output_ = false;
  ScrollTextArea();
}

void ScreenBuffer::ScrollTextArea() {
  std::move(cells_.begin() + 1, cells_.begin() + kTextRows, cells_.begin());
  // The freed row gets default cells, not the current colours.
  cells_[kTextRows - 1] = {};
}

void ScreenBuffer::NextRow() {
  column_ = 1;
  if (row_ < kTextRows) {
    ++row_;
  } else {
    ScrollTextArea();
  }
}

void ScreenBuffer::PlaceCursor(int row, int column) {
  BeforeOutput();
  row_ = std::clamp(row, 1, kTextRows);
  column_ = std::clamp(column, 1, kColumns);
}

void ScreenBuffer::SetColour(int foreground, int background) {
  foreground_ = foreground;
  background_ = background;
}

void ScreenBuffer::WriteText(std::string_view text) {
  BeforeOutput();
  for (const char c : text) {
    // Wrapping waits for the next character. After 80 characters the column is 81 and the row
    // unchanged, so WriteLine with exactly 80 moves down one row, not two.
    if (column_ > kColumns) NextRow();
    cells_[row_ - 1][column_ - 1] = {c, foreground_, background_};
    ++column_;
  }
}

void ScreenBuffer::WriteLine(std::string_view text) {
  WriteText(text);
  NextRow();
}

void ScreenBuffer::Beep() { ++beeps_; }

void ScreenBuffer::DrawMark(int row, int column, char mark) {
  PlaceCursor(row, column);
  WriteText(std::string_view(&mark, 1));
}

void ScreenBuffer::FillRow(int row, std::string_view text) {
  auto& cells = cells_[row - 1];
  for (std::size_t i = 0; i < cells.size(); ++i) {
    cells[i] = {i < text.size() ? text[i] : ' ', colour::kLightGrey, colour::kBlack};
  }
}

std::string ScreenBuffer::RowText(int row) const {
  std::string text;
  for (const Cell& cell : cells_[row - 1]) text.push_back(cell.character);
  return text;
}

const ScreenBuffer::Cell& ScreenBuffer::CellAt(int row, int column) const {
  return cells_[row - 1][column - 1];
}

}  // namespace vorn
