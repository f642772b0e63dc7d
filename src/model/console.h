// The 80 x 25 text console the whole program draws on.
//
// Rows 1..25 and columns 1..80 are 1-based, as on a PC text console. A cell holds a
// code-page-437 character and its colours (foreground 0..31, 16 and up blinking; background 0..7).
// Rows 1..24 scroll; row 25 is the status row and never scrolls. After a character lands in column
// 80 the cursor is "pending": it stands past the end of the row, and moves to the next row only
// when the next character is written. This class is the one writer of cells; nothing else touches
// them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace parvelt {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;
inline constexpr int kScrollRows = 24;

struct Cell {
  uint8_t ch = ' ';
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

struct Screen {
  std::array<Cell, kRows * kCols> cells{};
  int cursorRow = 1;
  int cursorCol = 1;  // 81 while pending
  Cell& At(int row, int col) { return cells[(row - 1) * kCols + (col - 1)]; }
  const Cell& At(int row, int col) const { return cells[(row - 1) * kCols + (col - 1)]; }
};

class Console {
 public:
  void Clear();
  void SetColors(int fg, int bg);
  void SetForeground(int fg);
  void Locate(int row, int col);
  // The cursor as the program reads it back: a pending cursor reports column 1 of the next row,
  // and row 24 when it stands on row 24 or 25.
  int CursorRow() const;
  int CursorCol() const;
  bool Pending() const { return screen_.cursorCol > kCols; }
  // Writes with the fitting rule: a text that does not fit the rest of a row that is not at
  // column 1 starts on the next row. Codes 28..31 move the cursor instead of writing.
  void Write(std::string_view text);
  void EndLine();
  int Foreground() const { return fg_; }
  int Background() const { return bg_; }
  const Screen& screen() const { return screen_; }
  // Bumped by every change, so the renderer can tell whether there is anything to show.
  uint64_t Version() const { return version_; }

 private:
  void Put(uint8_t ch);
  void Scroll();
  void FillRow(int row);
  Screen screen_;
  int fg_ = 7;
  int bg_ = 0;
  uint64_t version_ = 1;
  // Bit r - 1 for a row r known to be all blanks in blankFg_ on blankBg_: a clear in those colours
  // passes over it (a printout clears the screen once a record and writes one row).
  uint32_t blankRows_ = 0;
  int blankFg_ = -1;
  int blankBg_ = -1;
};

}  // namespace parvelt
