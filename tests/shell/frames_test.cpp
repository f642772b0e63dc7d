/*
 * Draws frames on a Session's screen through RunRoutine, then reads the cells back to check title
 * placement, border characters, colours and what the drawing leaves alone. Each drawing gets a new
 * Session, so no text carries over from an earlier case.
 */
#include "shell/frames.h"

#include <gtest/gtest.h>

#include "support/rig.h"

namespace parvelt::test {
namespace {

// The title starts at left + (right - left) / 2 - length / 2, a half going to the even column: the
// second case gives 15 + 24.5 - 12 = 27.5, written at 28.
TEST(DrawFrame, TitleColumnsRoundHalfToEven) {
  struct Case {
    int top, left, bottom, right;
    std::string title;
    int column;
  };
  const Case cases[] = {
      {3, 19, 14, 61, " Shipping Label Main Menu ", 27},
      {5, 15, 14, 64, " Shipping Log Maintance ", 28},
      {5, 5, 20, 75, " Ship To Address ", 32},
      {5, 5, 20, 75, " From Address ", 33},
      {1, 1, 25, 80, " Help & Program Info ", 30},
      {2, 10, 4, 44, " abc ", 24},  // 10 + 17 - 2.5 gives 24.5, written at 24
  };
  for (const Case& c : cases) {
    Session s;
    s.RunRoutine(
        [&](App& app) { DrawFrame(app, c.top, c.left, c.bottom, c.right, Role::kFrame, c.title); });
    EXPECT_EQ(s.Text(c.top, c.column, static_cast<int>(c.title.size())), c.title) << c.title;
    EXPECT_EQ(s.CellAt(c.top, c.column - 1).ch, c.column - 1 == c.left ? 0xC9 : 0xCD) << c.title;
  }
}

TEST(DrawFrame, BordersCornersAndUntouchedInside) {
  Session s;
  s.RunRoutine([&](App& app) {
    ClearScreen(app);
    Locate(app, 6, 30);
    WriteText(app, "inside");
    DrawFrame(app, 5, 15, 14, 64, Role::kFrame, " Shipping Log Maintance ");
    WriteText(app, "next");
  });
  EXPECT_EQ(s.CellAt(5, 15), (Cell{0xC9, 2, 0}));
  EXPECT_EQ(s.CellAt(5, 64), (Cell{0xBB, 2, 0}));
  EXPECT_EQ(s.CellAt(14, 15), (Cell{0xC8, 2, 0}));
  EXPECT_EQ(s.CellAt(14, 64), (Cell{0xBC, 2, 0}));
  // Columns 16 to 63 lie between the corners, hence 64 - 15 - 1 = 48 cells.
  EXPECT_EQ(s.Text(14, 16, 48), std::string(48, '\xCD'));
  for (int row = 6; row <= 13; ++row) {
    EXPECT_EQ(s.CellAt(row, 15).ch, 0xBA);
    EXPECT_EQ(s.CellAt(row, 64).ch, 0xBA);
  }
  EXPECT_EQ(s.Text(6, 30, 6), "inside");
  // The title ends its line: output goes on at row 6, column 1, in the frame's colours.
  EXPECT_EQ(s.Text(6, 1, 4), "next");
  EXPECT_EQ(s.CellAt(6, 1).fg, 2);
}

TEST(DrawFrame, AdjacentRowsHaveNoSidesAndLongTitleStartsLeft) {
  Session s;
  s.RunRoutine([&](App& app) {
    ClearScreen(app);
    DrawFrame(app, 10, 30, 11, 40, Role::kFrame, " A title much wider than the frame ");
  });
  EXPECT_EQ(s.CellAt(11, 30).ch, 0xC8);
  // Rows 10 and 11 leave no row for sides, so nothing may spill below the bottom border.
  EXPECT_EQ(s.CellAt(12, 30).ch, ' ');
  // 30 + 5 - 17.5 = 17.5, rounded to 18; the title is written whole.
  EXPECT_EQ(s.Text(10, 18, 35), " A title much wider than the frame ");
}

TEST(DrawFrame, HelpFrameFillsTheScreenWithoutScrolling) {
  Session s;
  s.RunRoutine([&](App& app) {
    ClearScreen(app);
    DrawFrame(app, 1, 1, 25, 80, Role::kHelpFrame, " Help & Program Info ");
  });
  EXPECT_EQ(s.CellAt(1, 1), (Cell{0xC9, 13, 3}));
  EXPECT_EQ(s.CellAt(25, 80), (Cell{0xBC, 13, 3}));
  // Had the corner at row 25, column 80 scrolled the screen, it would now stand here instead of a
  // side.
  EXPECT_EQ(s.CellAt(24, 80).ch, 0xBA);
}

}  // namespace
}  // namespace parvelt::test
