// The label picture, read back cell by cell.
#include "labels/preview.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/rig.h"

namespace parvelt::test {
namespace {

constexpr int kTop = 3;
constexpr int kLeft = 15;
constexpr int kWidth = 48;

// Slot 6 has no row in FromRows, so a picture that drew it inside the area would fail the
// comparison.
const Lines kFrom = {
    "", "Parvelt Shipping Ltd.", "12 Dock Road", "Halifax", "NS Canada", "B3H 1A1", "not shown"};

// The sample label's Ship-To lines.
Lines SampleShipTo() {
  Lines lines{};
  lines[1] = "1234567890123456789012345678901234567890";
  lines[2] = "xxxxxxxxxxxxxx TEST LABEL xxxxxxxxxxxxxx";
  lines[3] = "XXXXXXXXXXXXXXXXXXX";
  lines[4] = "XXXXXXXXXXXXXXXXXXX";
  lines[5] = "1234567890123456789";
  lines[6] = "XXXXXX       Comment Line         XXXXXX";
  lines[0] = "slot 0";
  lines[7] = "slot 7";
  return lines;
}

// One row of the label area: the text from the given label column (15 = the area's first), padded.
std::string AreaRow(int col, const std::string& text) {
  // col must not be below 15: the difference is cast to an unsigned size, and a negative one would
  // turn huge.
  std::string row = std::string(static_cast<size_t>(col - kLeft), ' ') + text;
  // Pads or cuts to 48 characters: "1 of 1" at column 53 becomes 38 blanks, the 6 characters and 4
  // more blanks.
  row.resize(kWidth, ' ');
  return row;
}

std::vector<std::string> FromRows() {
  return {
      AreaRow(15, ""),
      AreaRow(15, "FROM: Parvelt Shipping Ltd."),
      AreaRow(21, "12 Dock Road"),
      AreaRow(21, "Halifax, NS Canada"),
      AreaRow(21, "B3H 1A1"),
      AreaRow(15, ""),
      std::string(kWidth, '_'),
  };
}

// 44 characters long: started at column 17, its dots stand in columns 17 and 60.
const std::string kTwoDots = "." + std::string(42, ' ') + ".";

// Fills the screen with 'z' in 4 on 1, so the test sees what the picture paints over.
void Scribble(App& app) {
  SetColors(app, 4, 1);
  for (int row = 1; row <= 24; ++row) {
    Locate(app, row, 1);
    WriteText(app, std::string(80, 'z'));
  }
}

void ExpectArea(const Session& s, const std::vector<std::string>& rows) {
  // The loop indexes rows up to 17, so the count is checked first; a failure here leaves this
  // helper, not the calling test.
  ASSERT_EQ(rows.size(), 18U);
  for (int r = 0; r < 18; ++r) {
    const int row = kTop + r;
    EXPECT_EQ(s.Text(row, kLeft, kWidth), rows[static_cast<size_t>(r)]) << "row " << row;
    for (int col = kLeft; col < kLeft + kWidth; ++col) {
      EXPECT_EQ(s.CellAt(row, col).fg, 0) << row << "," << col;
      EXPECT_EQ(s.CellAt(row, col).bg, 7) << row << "," << col;
    }
    // Columns 14 and 63, and rows 2 and 21 below, must still hold what Scribble wrote, so a caller
    // runs it before drawing.
    EXPECT_EQ(s.CellAt(row, kLeft - 1), (Cell{'z', 4, 1})) << row;
    EXPECT_EQ(s.CellAt(row, kLeft + kWidth), (Cell{'z', 4, 1})) << row;
  }
  EXPECT_EQ(s.Row(2), std::string(80, 'z'));
  EXPECT_EQ(s.Row(21), std::string(80, 'z'));
  // The cursor rests just after "1 of 1": column 53 plus 6 characters is 59.
  EXPECT_EQ(s.app.con.screen().cursorRow, 19);
  EXPECT_EQ(s.app.con.screen().cursorCol, 59);
  EXPECT_EQ(s.app.con.Foreground(), 0);
  EXPECT_EQ(s.app.con.Background(), 7);
}

TEST(ShowLabel, SampleLabelCellByCell) {
  Session s;
  const Lines shipTo = SampleShipTo();
  s.RunRoutine([&](App& app) {
    Scribble(app);
    ShowLabel(app, kFrom, shipTo);
  });
  std::vector<std::string> rows = FromRows();
  const std::vector<std::string> rest = {
      AreaRow(15, ""),        AreaRow(17, "TO: " + shipTo[1]),
      AreaRow(21, shipTo[2]), AreaRow(21, shipTo[3] + ", " + shipTo[4]),
      AreaRow(21, shipTo[5]), AreaRow(15, ""),
      AreaRow(17, kTwoDots),  AreaRow(20, shipTo[6]),
      AreaRow(15, ""),        AreaRow(53, "1 of 1"),
      AreaRow(15, ""),
  };
  rows.insert(rows.end(), rest.begin(), rest.end());
  ExpectArea(s, rows);
}

TEST(ShowLabel, OneOfOneWhateverThePackageNumbering) {
  Session s;
  s.RunRoutine([&](App& app) {
    app.PackageNumbering = false;
    ShowLabel(app, kFrom, SampleShipTo());
  });
  EXPECT_EQ(s.Text(19, 53, 6), "1 of 1");
}

TEST(ShowLabel, EmptyCityAndProvinceShowCommaAlone) {
  Session s;
  Lines from = kFrom;
  from[3] = from[4] = "";
  Lines shipTo = SampleShipTo();
  shipTo[3] = shipTo[4] = "";
  s.RunRoutine([&](App& app) { ShowLabel(app, from, shipTo); });
  EXPECT_EQ(s.Text(6, 21, 3), ",  ");
  EXPECT_EQ(s.Text(13, 21, 3), ",  ");
  EXPECT_EQ(s.Text(6, 15, 6), std::string(6, ' '));
}

// The expected columns fit (43 - L) / 2 + 18, a half going to the even neighbour: length 40 gives
// 19.5, so 20; length 42 gives 18.5, so 18.
TEST(ShowLabel, CommentCentredHalfToEven) {
  struct Case {
    int length;
    int startCol;
  };
  for (Case c : {Case{0, 0}, Case{1, 39}, Case{2, 38}, Case{37, 21}, Case{40, 20}, Case{41, 19},
                 Case{42, 18}}) {
    Session s;
    Lines shipTo = SampleShipTo();
    shipTo[6].clear();
    for (int i = 0; i < c.length; ++i) shipTo[6] += static_cast<char>('a' + i % 26);
    s.RunRoutine([&](App& app) {
      Scribble(app);
      ShowLabel(app, kFrom, shipTo);
    });
    // Length 0 keeps its startCol of 0 away from AreaRow, which needs at least 15.
    const std::string expected = c.length == 0 ? AreaRow(15, "") : AreaRow(c.startCol, shipTo[6]);
    EXPECT_EQ(s.Text(17, kLeft, kWidth), expected) << c.length;
    // Even with no comment the row must be painted over: Scribble left background 1 here.
    EXPECT_EQ(s.CellAt(17, 20).bg, 7) << c.length;
    EXPECT_EQ(s.Text(16, 17, 44), kTwoDots) << c.length;
  }
}

TEST(ShowFromAddress, ReturnAddressDotsOneRowLower) {
  Session s;
  s.RunRoutine([&](App& app) {
    Scribble(app);
    ShowFromAddress(app, kFrom);
  });
  std::vector<std::string> rows = FromRows();
  // Eleven blank rows bring the list to 18; screen row minus kTop then picks the one to replace,
  // so row 17 is index 14.
  for (int row = 10; row <= 20; ++row) rows.push_back(AreaRow(15, ""));
  rows[17 - kTop] = AreaRow(17, kTwoDots);
  rows[19 - kTop] = AreaRow(53, "1 of 1");
  ExpectArea(s, rows);
}

// A hand-edited from.shp can hold longer lines: they are written whole, past the area's edge.
TEST(ShowFromAddress, LongLineRunsOnPastTheArea) {
  Session s;
  Lines from = kFrom;
  from[1] = std::string(45, 'L');
  from[5] = std::string(70, 'M');  // more than the rest of its row: starts on the next row
  s.RunRoutine([&](App& app) { ShowFromAddress(app, from); });
  // From column 21, 45 characters reach column 65, three past the area's last; the 46th cell read
  // is the blank after them.
  EXPECT_EQ(s.Text(4, 21, 46), std::string(45, 'L') + " ");
  EXPECT_EQ(s.CellAt(4, 65), (Cell{'L', 0, 7}));
  // From column 21 only 60 columns are left, too few for 70 characters, so the line starts at row
  // 8, column 1, and row 7 stays blank where it would have begun.
  EXPECT_EQ(s.Text(8, 1, 71), std::string(70, 'M') + " ");
  EXPECT_EQ(s.CellAt(8, 1), (Cell{'M', 0, 7}));
  EXPECT_EQ(s.Text(7, 21, 6), std::string(6, ' '));
}

}  // namespace
}  // namespace parvelt::test
