// The help screens: each one's text cell by cell, the covering of the screen before, and the keys.
#include "help/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/rig.h"

namespace parvelt::test {
namespace {

// One run of text at its place on the 80 by 25 screen. Rows and columns count from 1 with the
// border included, so the first cell inside the frame is row 2, column 2.
struct Placed {
  int row;
  int col;
  std::string text;
};

// The blanks that end some of these lines do not change what is expected, as Inside lays each text
// over a row that is blank already.
const std::vector<Placed> kScreen1 = {
    {3, 5, "-Help Screen 1"},
    {5, 5, "  The Main Menu lists 8 functions, a brief description of each follows."},
    {7, 6, "S - Produces a sample label to line up the printing, when the labels are"},
    {8, 10, "first put in the printer."},
    {10, 6, "R - Lets the Return Address to be changed and saved."},
    {12, 6, "L - or the Space Bar brings up the screen to enter the SHIP-TO address,"},
    {13, 10, "after the label lines are entered you have a chance to edit any line "},
    {14, 10, "before the label is printed. After the label is correct you will be"},
    {15, 10, "asked for the number of labels to print. During entering and editing"},
    {16, 10, "a label, typing F3 takes you back to the main menu. A entry must be "},
    {17, 10, "entered on each line, for a blank line, enter a space then push "},
    {18, 10, "return. F9 can be typed to toggle package numbering on/off in this"},
    {19, 10, "and other menus and screens. "},
    {22, 15, "Type a key to go on..."},
};

const std::vector<Placed> kScreen2 = {
    {3, 5, "-Help Screen 2"},
    {7, 6, "D - Brings up the DOS date command to set the date, the date is used in "},
    {8, 10, "the shipping log."},
    {10, 6, "T - Brings up the DOS time command to set the time, the time is used in"},
    {11, 10, "the shipping log."},
    {13, 6, "C - List the files used by the program on the screen, so there size can "},
    {14, 10, "be check, and the amount of free space on the disk is displayed."},
    {16, 6, "H - Brings up this Information screen."},
    {18, 6, "F9 - Toggles the package numbering on/off."},
    {22, 15, "Type a key to go on..."},
};

// The four blanks after the prompt bring its 18 characters to 22, the length of "Type a key to go
// on...", so it wipes out the whole prompt that screen 2 left in the same place.
const std::vector<Placed> kScreen3 = {
    {3, 5, "-Help Screen 3"},
    {7, 4, "  This program was written for a friend that works in a warehouse. He got"},
    {8, 4, "a PC to use for inventory control. Then ask if there was any shipping label"},
    {9, 4, "programs around, we looked for a couple weeks, and all we could find were"},
    {10, 4, "disk labeling programs."},
    {11, 4, "  So the writting of this program started, at this point most of the things"},
    {12, 4, "that my friend needed are included in this program, but I would like some "},
    {13, 4, "comments, suggestions, and problems reported if you find any."},
    {14, 4, "   This program is constantly being updated, debugged, and modified. If you"},
    {15, 4, "do a CTRL-A at the Main Menu, you enter the log maintance menu, which is"},
    {16, 4, "not completed in this release."},
    {22, 15, "Type a key to end.    "},
};

// The distribution notice: the MIT licence, no warranty, where to report problems.
const std::vector<Placed> kScreen4 = {
    {3, 5, "-Help Screen 4"},
    {7, 4, "  Parvelt is free software under the MIT licence: you may use it, change"},
    {8, 4, "it and pass it on, changed or not, with or without a fee, as long as the"},
    {9, 4, "copyright notice and the licence text go with every copy. The full text"},
    {10, 4, "of the licence is in " PARVELT_LICENCE_FILE "."},
    {11, 4, "  Parvelt comes with no warranty of any kind. It is offered as it is, and"},
    {12, 4, "its authors are not liable for lost or damaged data, misprinted labels"},
    {13, 4, "or any other loss that comes from using it. Check each label before it"},
    {14, 4, "goes out, and keep copies of your shipping logs."},
    {15, 4, "  Comments, suggestions and problem reports are welcome: please use"},
    {16, 4, "the issue tracker of the project's repository, and give the version"},
    {17, 4, "shown on the status row (or by parvelt --version) and the steps that"},
    {18, 4, "led to the problem."},
    {19, 4, "  Copyright (c) 2026 the Parvelt developers."},
    {20, 4, "  Thank you for using Parvelt."},
    {22, 15, "Type a key to end.    "},
};

// The frame's inside, rows 2 to 24 and columns 2 to 79, as it should read.
std::vector<std::string> Inside(const std::vector<Placed>& texts) {
  std::vector<std::string> rows(23, std::string(78, ' '));
  // Subtracting 2 turns screen positions into indexes: row 3, column 5 becomes rows[1] at offset
  // 3. Each text has to end by column 79, since a longer one would make the row grow past 78
  // characters and the comparison fail.
  for (const Placed& p : texts) rows[p.row - 2].replace(p.col - 2, p.text.size(), p.text);
  return rows;
}

// Every cell inside the frame is compared, blank rows included, so a remnant of an earlier screen
// fails even on a row that the table does not name.
void ExpectInside(const Session& s, const std::vector<Placed>& texts, int screen) {
  const std::vector<std::string> want = Inside(texts);
  for (int row = 2; row <= 24; ++row)
    EXPECT_EQ(s.Text(row, 2, 78), want[row - 2]) << "screen " << screen << " row " << row;
}

TEST(ShowHelp, EachScreenShowsItsTextAndNothingOfTheOneBefore) {
  Session s;
  const std::vector<Placed>* screens[] = {&kScreen1, &kScreen2, &kScreen3, &kScreen4};
  // Ordinary and extended keys alike step on.
  const Key keys[] = {kUp, F(1), CharKey('x'), kEnter};
  // Screen i is up from second i to second i + 1, so it is looked at halfway, before its key
  // comes.
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value because the check runs inside RunRoutine, when this loop and
    // its i are gone.
    s.At(i + 0.5).Check([&, i] { ExpectInside(s, *screens[i], i + 1); });
  }
  for (int i = 0; i < 4; ++i) s.At(i + 1).Press(keys[i]);
  double returnedAt = 0;
  ASSERT_TRUE(s.RunRoutine([&](App& app) {
    ShowHelp(app);
    returnedAt = s.Now();
  }));
  // Each screen takes exactly one key, so the return falls on the fourth; a screen that took none
  // would bring it forward to 3.
  EXPECT_EQ(returnedAt, 4);
  // The corner and 28 bars fill columns 1 to 29, and the title's 21 characters follow from column
  // 30.
  EXPECT_EQ(s.Text(1, 1, 29), "\xC9" + std::string(28, '\xCD'));
  EXPECT_EQ(s.Text(1, 30, 21), " Help & Program Info ");
  EXPECT_EQ(s.CellAt(1, 30), (Cell{' ', 13, 3}));
  EXPECT_EQ(s.CellAt(25, 80), (Cell{0xBC, 13, 3}));
  EXPECT_EQ(s.CellAt(3, 5), (Cell{'-', 10, 0}));
  // The colours in force after the return are 2 on 0, not the 10 on 0 that the text was drawn in.
  EXPECT_EQ(s.app.con.Foreground(), 2);
  EXPECT_EQ(s.app.con.Background(), 0);
}

// The widths of screen 3's lines on rows 7 to 20, which screen 4 has to cover.
constexpr int kScreen3Widths[] = {75, 75, 75, 74, 75, 74, 74, 75, 72, 71, 71, 71, 71, 71};

TEST(ShowHelp, NoticeCoversScreenThreeLineByLine) {
  Session s;
  // While screen 3 waits, mark every inside cell of rows 5 to 22 so that what screen 4 leaves
  // uncovered shows.
  s.At(2.5).Check([&] {
    // The colours are saved and put back around the marking, so that ShowHelp goes on with the
    // ones it had set.
    const int fg = s.app.con.Foreground();
    const int bg = s.app.con.Background();
    // Foreground 7 sets the marks apart from the help text's 10, which the width scan below goes
    // by.
    s.app.con.SetColors(7, 0);
    for (int row = 5; row <= 22; ++row) {
      s.app.con.Locate(row, 2);
      // From column 2, 78 marks end at column 79 and leave the frame's columns 1 and 80 alone.
      s.app.con.Write(std::string(78, '#'));
    }
    s.app.con.SetColors(fg, bg);
  });
  s.At(3.5).Check([&] {
    EXPECT_EQ(s.Text(3, 5, 15), "-Help Screen 4 ");
    // Screen 4 has no text on row 5, so blanks here mean that it wrote them over the marks.
    EXPECT_EQ(s.Text(5, 5, 74), std::string(74, ' '));
    EXPECT_EQ(s.Text(22, 15, 22), "Type a key to end.    ");
    for (int row = 7; row <= 20; ++row) {
      // The scan goes by colour, not by character, so blanks written by screen 4 count as covered.
      // It stops on the first column past the line: text in columns 4 to 78 leaves end at 79 and a
      // width of 75.
      int end = 4;
      while (end <= 79 && s.CellAt(row, end).fg == 10) ++end;
      const int width = end - 4;
      EXPECT_GE(width, 72) << row;
      EXPECT_LE(width, 75) << row;
      // Row 7 is entry 0, so row 15 looks up entry 8 and needs a width of at least 72.
      EXPECT_GE(width, kScreen3Widths[row - 7]) << row;
      // From end to column 79 only marks may remain, so a line has to be one unbroken run from
      // column 4 with no stray cell further right.
      EXPECT_EQ(s.Text(row, end, 80 - end).find_first_not_of('#'), std::string::npos) << row;
    }
  });
  for (int i = 1; i <= 4; ++i) s.At(i).Type("k");
  ASSERT_TRUE(s.RunRoutine(ShowHelp));
}

TEST(ShowHelp, SoftKeyF3RunsThroughAllFourScreensAtOnce) {
  Session s;
  // One press hands over four characters, which answer the four screens in turn without the clock
  // moving.
  s.At(1).Press(F(3));
  s.At(2).Type("z");
  double returnedAt = 0;
  char next = 0;
  ASSERT_TRUE(s.RunRoutine([&](App& app) {
    ShowHelp(app);
    returnedAt = s.Now();
    // This read follows the help in the same routine, so a fifth character left over from F3 would
    // come back here in place of the z.
    next = ReadChar(app);
  }));
  EXPECT_EQ(returnedAt, 1);
  // All four characters were taken and no more: the next read waits for the key at 2 s.
  EXPECT_EQ(next, 'z');
  EXPECT_EQ(s.Now(), 2);
}

TEST(ShowHelp, FromTheMainMenuAndBack) {
  Session s;
  // By 20 s the start screen has given way to the main menu, so the h is read as a menu choice.
  s.At(20).Type("h");
  s.At(20.5).Check([&] { EXPECT_EQ(s.Text(3, 5, 14), "-Help Screen 1"); });
  s.At(21).Press(F(3));
  s.At(21.5).Check([&] {
    EXPECT_NE(s.Row(3).find("Shipping Label Main Menu"), std::string::npos);
    EXPECT_EQ(s.Screen().find("Help Screen"), std::string::npos);
  });
  s.Run();
}

// The timer does not cut the wait for a key short: the x at 1000 s ends screen 1, and the saver
// then comes up where screen 2 would have been. The next key leads to the menu, so the remaining
// help screens are dropped.
TEST(ShowHelp, IdleTimeRunningOutDuringAScreenStartsTheSaverAfterItsKey) {
  Session s;
  s.At(20).Type("h");
  s.At(1000).Type("x");  // the timer, armed by the menu drawn before 20 s, ran out meanwhile
  s.At(1002).Check([&] {
    const std::string screen = s.Screen();
    EXPECT_NE(screen.find("Hit any key, to return to menu."), std::string::npos);
    EXPECT_EQ(screen.find("Help Screen"), std::string::npos);
  });
  s.At(1003).Type("y");
  s.At(1004).Check([&] {
    EXPECT_NE(s.Row(3).find("Shipping Label Main Menu"), std::string::npos);
    EXPECT_EQ(s.Screen().find("Help Screen"), std::string::npos);
  });
  s.Run();
}

}  // namespace
}  // namespace parvelt::test
