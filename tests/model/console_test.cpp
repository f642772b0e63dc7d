/*
 * Pins down how the text console places characters on its grid of 25 rows and 80 columns, by
 * writing to a Console and reading back cells, colours and cursor. Writes start at the cursor,
 * take the colours in force and move the cursor on, so each test first sets position or colours.
 * Two rules run through the cases: a line end after column 80 is held back until more is written,
 * and scrolling leaves row 25 alone.
 */
#include "model/console.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace parvelt {
namespace {

std::string RowText(const Console& con, int row) {
  std::string out;
  for (int c = 1; c <= kCols; ++c) out += static_cast<char>(con.screen().At(row, c).ch);
  return out;
}

TEST(Console, ClearFillsWithBackgroundAndHomesCursor) {
  Console con;
  con.SetColors(14, 3);
  con.Write("abc");
  con.Clear();
  EXPECT_EQ(con.screen().At(25, 80), (Cell{' ', 14, 3}));
  EXPECT_EQ(con.CursorRow(), 1);
  EXPECT_EQ(con.CursorCol(), 1);
}

// A clear passes over rows it knows to be blank already: after any mix of writes anywhere (the
// status row too), line ends that scroll, colour changes and clears, a clear leaves every cell
// blank in the colours in force.
TEST(Console, ClearBlanksEveryCellWhateverCameBefore) {
  // The fixed seed makes a build repeat the same steps on every run, so a reported step number can
  // be reached again.
  std::mt19937 random(3);
  Console con;
  for (int step = 0; step < 3000; ++step) {
    switch (random() % 6) {
      case 0:
        // Row 25 is included, and lengths of up to 90 characters are longer than a row, so some
        // writes spill into the next one.
        con.Locate(1 + static_cast<int>(random() % kRows), 1 + static_cast<int>(random() % kCols));
        con.Write(std::string(1 + random() % 90, static_cast<char>('a' + random() % 26)));
        break;
      case 1:
        con.Locate(24 + static_cast<int>(random() % 2), 1);
        con.EndLine();  // scrolls rows 1 to 24
        break;
      case 2:
        con.SetColors(static_cast<int>(random() % 32), static_cast<int>(random() % 8));
        break;
      case 3:
        // Random pairs seldom repeat among 32 * 8 = 256. Returning to one fixed pair produces
        // clears in colours that rows may already be blank in, the case where skipping a row is
        // allowed.
        con.SetColors(2, 0);  // the printout's colours, again and again
        break;
      // Takes the remainders 4 and 5, so about a third of the steps clear and check the whole
      // screen.
      default: {
        con.Clear();
        const Cell blank{' ', static_cast<uint8_t>(con.Foreground()),
                         static_cast<uint8_t>(con.Background())};
        for (int r = 1; r <= kRows; ++r) {
          for (int c = 1; c <= kCols; ++c)
            ASSERT_EQ(con.screen().At(r, c), blank) << "step " << step << " at " << r << "," << c;
        }
        break;
      }
    }
  }
}

TEST(Console, ForegroundAloneKeepsBackground) {
  Console con;
  con.SetColors(3, 5);
  con.SetForeground(26);
  con.Write("x");
  EXPECT_EQ(con.screen().At(1, 1), (Cell{'x', 26, 5}));
}

TEST(Console, Column80LeavesCursorPendingUntilNextCharacter) {
  Console con;
  con.Locate(3, 78);
  con.Write("abc");
  // The three letters fill columns 78 to 80. The cursor already reads as row 4, column 1, but the
  // line end has not been carried out yet.
  EXPECT_TRUE(con.Pending());
  EXPECT_EQ(con.CursorRow(), 4);
  EXPECT_EQ(con.CursorCol(), 1);
  EXPECT_EQ(con.screen().At(4, 1).ch, ' ');
  con.Write("d");  // one character fits nowhere on row 3 any more
  EXPECT_EQ(con.screen().At(4, 1).ch, 'd');
  EXPECT_EQ(con.CursorCol(), 2);
}

// One row further would be the status row or no row at all, so both cases read as row 24.
TEST(Console, PendingCursorOnRows24And25ReadsRow24) {
  for (int row : {24, 25}) {
    Console con;
    con.Locate(row, 80);
    con.Write("x");
    EXPECT_EQ(con.CursorRow(), 24) << row;
    EXPECT_EQ(con.CursorCol(), 1) << row;
  }
}

// A line end carried out at once would scroll and lose "top"; held back, it lets the corner cell
// be filled.
TEST(Console, WritingRow25Column80NeverScrolls) {
  Console con;
  con.Locate(1, 1);
  con.Write("top");
  con.Locate(25, 80);
  con.Write("\xBC");
  EXPECT_EQ(con.screen().At(25, 80).ch, 0xBC);
  EXPECT_EQ(RowText(con, 1).substr(0, 3), "top");
}

TEST(Console, TextThatDoesNotFitStartsOnNextRow) {
  struct Case {
    int col;
    std::string text;
    int row;
    int startCol;
  };
  // From column 71 ten cells are left, from column 72 only nine, so there the whole text moves
  // down. The 85 characters fit no row: 80 stay on row 5 and 5 go to row 6.
  const Case cases[] = {
      {71, "1234567890", 5, 71},        // exactly the rest of the row
      {72, "1234567890", 6, 1},         // one longer than the rest
      {1, std::string(85, 'x'), 5, 1},  // column 1: no line end first, wraps into row 6
  };
  for (const Case& c : cases) {
    Console con;
    con.Locate(5, c.col);
    con.Write(c.text);
    EXPECT_EQ(con.screen().At(c.row, c.startCol).ch, static_cast<uint8_t>(c.text[0])) << c.col;
  }
  Console con;
  con.Locate(5, 1);
  con.Write(std::string(85, 'x'));
  EXPECT_EQ(RowText(con, 6).substr(0, 6), "xxxxx ");
}

TEST(Console, LineEndOnRow24ScrollsRows1To24Only) {
  Console con;
  con.Locate(1, 1);
  con.Write("first");
  con.Locate(2, 1);
  con.Write("second");
  con.Locate(25, 1);
  con.Write("status");
  con.Locate(24, 1);
  con.Write("last");
  con.EndLine();
  EXPECT_EQ(RowText(con, 1).substr(0, 6), "second");
  EXPECT_EQ(RowText(con, 23).substr(0, 4), "last");
  EXPECT_EQ(RowText(con, 24), std::string(80, ' '));
  EXPECT_EQ(RowText(con, 25).substr(0, 6), "status");
  EXPECT_EQ(con.CursorRow(), 24);
  EXPECT_EQ(con.CursorCol(), 1);
}

TEST(Console, CursorControlCodesMoveWithoutWriting) {
  Console con;
  con.Locate(10, 10);
  // The literal is split because a hex escape takes in every hex digit after it: "\x1C" and "d" in
  // one piece would be a single escape. The codes move left, right, up and down; the c lands on
  // the a, and each later letter is written one column right of the one before.
  con.Write(
      "ab\x1D\x1D"
      "c\x1C"
      "d\x1E"
      "e\x1F\x1F"
      "f");
  EXPECT_EQ(con.screen().At(10, 10).ch, 'c');
  EXPECT_EQ(con.screen().At(10, 11).ch, 'b');
  EXPECT_EQ(con.screen().At(10, 12).ch, 'd');
  EXPECT_EQ(con.screen().At(9, 13).ch, 'e');
  EXPECT_EQ(con.screen().At(11, 14).ch, 'f');
}

TEST(Console, EraseEchoStepsBackOntoTheFreedCell) {
  Console con;
  con.Locate(7, 32);
  con.Write("ab");
  // From column 34: back to 33, overwrite the b, which moves on to 34, and back to 33 again.
  con.Write("\x1D\xB0\x1D");
  EXPECT_EQ(con.screen().At(7, 33).ch, 0xB0);
  EXPECT_EQ(con.CursorCol(), 33);
}

TEST(Console, StatusRowTextsFitWithoutWrap) {
  Console con;
  con.Locate(25, 55);
  con.Write("Package Numbering is ");
  // 55 + 21 = 76, so "OFF" ends in column 78, short of the edge.
  EXPECT_EQ(con.CursorCol(), 76);
  con.Write("OFF");
  EXPECT_EQ(RowText(con, 25).substr(54, 24), "Package Numbering is OFF");
  EXPECT_EQ(con.screen().cursorRow, 25);
}

}  // namespace
}  // namespace parvelt
