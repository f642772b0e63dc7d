/*
 * Paints text into the grid of cells and keeps the cursor, the colours in force and a bit mask of
 * rows known to be blank. Write places what fits the row itself and hands the rest to Put; both
 * may call EndLine, which scrolls at the bottom. A character written must clear its row's bit, or
 * a later Clear would leave it standing.
 */
#include "model/console.h"

#include <algorithm>

namespace parvelt {

void Console::FillRow(int row) {
  const Cell blank{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  Cell* cells = &screen_.At(row, 1);
  for (int c = 0; c < kCols; ++c) cells[c] = blank;
}

void Console::Clear() {
  // The marks vouch for one colour pair only, so a clear in other colours forgets them and
  // repaints every row.
  if (fg_ != blankFg_ || bg_ != blankBg_) {
    blankRows_ = 0;
    blankFg_ = fg_;
    blankBg_ = bg_;
  }
  for (int r = 1; r <= kRows; ++r) {
    if ((blankRows_ >> (r - 1) & 1) == 0) FillRow(r);
  }
  blankRows_ = (uint32_t{1} << kRows) - 1;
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
  FillRow(kScrollRows);
  // Rows 1 to 23 now hold what rows 2 to 24 held; row 24 is blank in the colours in force.
  const uint32_t upper = (uint32_t{1} << (kScrollRows - 1)) - 1;
  const uint32_t status = uint32_t{1} << (kRows - 1);
  // The new row 24 is marked only when painted in the colours the marks stand for; row 25 keeps
  // its bit because it did not move.
  const uint32_t newRow = fg_ == blankFg_ && bg_ == blankBg_ ? uint32_t{1} << (kScrollRows - 1) : 0;
  blankRows_ = (blankRows_ >> 1 & upper) | (blankRows_ & status) | newRow;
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
  // The wrap comes before the mark is cleared, since EndLine changes the row and may shift the
  // marks.
  if (Pending()) EndLine();
  blankRows_ &= ~(uint32_t{1} << (screen_.cursorRow - 1));
  screen_.At(screen_.cursorRow, screen_.cursorCol) =
      Cell{ch, static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  ++screen_.cursorCol;  // 81 means pending
}

void Console::Write(std::string_view text) {
  // Ten characters at column 75 find room for six and start on the next row; at column 1 a longer
  // text stays and wraps through Put. While pending, room is 0, so any non-empty text moves on.
  int room = kCols + 1 - screen_.cursorCol;
  if (screen_.cursorCol != 1 && static_cast<int>(text.size()) > room) EndLine();
  size_t at = 0;
  // The part that fits the row, free of cursor codes, cell by cell without Put's cases.
  if (!Pending()) {
    const size_t fits = std::min(text.size(), static_cast<size_t>(kCols + 1 - screen_.cursorCol));
    const Cell paint{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
    Cell* cell = &screen_.At(screen_.cursorRow, screen_.cursorCol);
    while (at < fits) {
      const auto code = static_cast<uint8_t>(text[at]);
      if (code >= 28 && code <= 31) break;
      cell[at] = Cell{code, paint.fg, paint.bg};
      ++at;
    }
    if (at > 0) {
      blankRows_ &= ~(uint32_t{1} << (screen_.cursorRow - 1));
      screen_.cursorCol += static_cast<int>(at);
    }
  }
  // Takes over at the first cursor code or past column 80.
  for (; at < text.size(); ++at) Put(static_cast<uint8_t>(text[at]));
  ++version_;
}

}  // namespace parvelt
