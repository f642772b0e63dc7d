#include "model/console.h"

namespace parvelt {

void Console::Clear() {
  for (Cell& c : screen_.cells) c = Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  screen_.cursorRow = 1;
  screen_.cursorCol = 1;
  ++version_;
}

void Console::SetColors(int fg, int bg) {
  fg_ = fg & 31;
  bg_ = bg & 7;
}

void Console::SetForeground(int fg) { fg_ = fg & 31; }

void Console::Locate(int row, int col) {
  screen_.cursorRow = row < 1 ? 1 : row > kRows ? kRows : row;
  screen_.cursorCol = col < 1 ? 1 : col > kCols ? kCols : col;
  ++version_;
}

int Console::CursorRow() const {
  if (!Pending()) return screen_.cursorRow;
  return screen_.cursorRow >= kScrollRows ? kScrollRows : screen_.cursorRow + 1;
}

int Console::CursorCol() const { return Pending() ? 1 : screen_.cursorCol; }

void Console::Scroll() {
  for (int r = 1; r < kScrollRows; ++r)
    for (int c = 1; c <= kCols; ++c) screen_.At(r, c) = screen_.At(r + 1, c);
  for (int c = 1; c <= kCols; ++c)
    screen_.At(kScrollRows, c) = Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
}

// A line end on rows 24 and 25 scrolls the upper area and leaves the cursor on row 24.
void Console::EndLine() {
  if (screen_.cursorRow >= kScrollRows) {
    Scroll();
    screen_.cursorRow = kScrollRows;
  } else {
    ++screen_.cursorRow;
  }
  screen_.cursorCol = 1;
  ++version_;
}

void Console::Put(uint8_t ch) {
  switch (ch) {
    case 28:
      if (screen_.cursorCol < kCols) ++screen_.cursorCol;
      return;
    case 29:
      if (screen_.cursorCol > 1) --screen_.cursorCol;
      return;
    case 30:
      if (screen_.cursorRow > 1) --screen_.cursorRow;
      return;
    case 31:
      if (screen_.cursorRow < kRows) ++screen_.cursorRow;
      return;
    default:
      break;
  }
  if (Pending()) EndLine();
  screen_.At(screen_.cursorRow, screen_.cursorCol) =
      Cell{ch, static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  ++screen_.cursorCol;  // 81 means pending
}

void Console::Write(std::string_view text) {
  int room = kCols + 1 - screen_.cursorCol;
  if (screen_.cursorCol != 1 && static_cast<int>(text.size()) > room) EndLine();
  for (char ch : text) Put(static_cast<uint8_t>(ch));
  ++version_;
}

std::string NumberText(long value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  return (value < 0 ? "-" : " ") + digits + " ";
}

}  // namespace parvelt

#include <cmath>

namespace parvelt {

int RoundHalfEven(double value) {
  double lower = std::floor(value);
  double diff = value - lower;
  if (diff > 0.5) return static_cast<int>(lower) + 1;
  if (diff < 0.5) return static_cast<int>(lower);
  long l = static_cast<long>(lower);
  return static_cast<int>(l % 2 == 0 ? l : l + 1);
}

}  // namespace parvelt
