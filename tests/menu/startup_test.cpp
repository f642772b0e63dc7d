// Start-up and the main menu, in virtual time.
#include <gtest/gtest.h>

#include "support/rig.h"

namespace parvelt::test {
namespace {

constexpr int kMenuAt = 5;  // 1 s splash + 4 s pause, no key pressed

// A Session takes its script first and plays it in Run: At sets the virtual second for the steps
// chained to it, so the checks below happen inside Run, and a test that never called it would
// check nothing.
TEST(StartUp, SplashBannerRules) {
  Session s;
  s.WithReturnAddress();
  s.At(0.5).Check([&] {
    EXPECT_EQ(s.Text(5, 1, 75), std::string(74, '\xB0') + " ");
    EXPECT_EQ(s.CellAt(5, 1), (Cell{0xB0, 10, 2}));
    EXPECT_EQ(s.Text(12, 1, 75), std::string(74, '\xB0') + " ");
    for (int row = 6; row <= 11; ++row) {
      const std::string line = s.Row(row);
      EXPECT_EQ(line.substr(0, 7), std::string(7, ' ')) << row;
      // The seven leading blanks belong to the banner: they carry its background 2, which a
      // comparison of the text alone cannot show.
      EXPECT_EQ(s.CellAt(row, 1), (Cell{' ', 10, 2})) << row;
      EXPECT_EQ(line.substr(7, 5), std::string(5, '\xB0')) << row;
      // The length up to the last non-blank character is also that character's 1-based column.
      // With end = 76, column 77 is the first cell outside the banner and must have the colours 7
      // on 0.
      const size_t end = line.find_last_not_of(' ') + 1;
      EXPECT_GE(end, 75U) << row;
      EXPECT_LE(end, 77U) << row;
      EXPECT_EQ(s.CellAt(row, static_cast<int>(end) + 1), (Cell{' ', 7, 0})) << row;
      // Counts the 0xB0 cells that close the row: with end = 76 and the last other character at
      // index 69, that is 76 - 1 - 69 = 6.
      size_t trailing = end - 1 - line.find_last_not_of('\xB0', end - 1);
      EXPECT_GE(trailing, 5U) << row;
      EXPECT_LE(trailing, 9U) << row;
      for (size_t i = 7; i < end; ++i) {
        const unsigned char ch = static_cast<unsigned char>(line[i]);
        EXPECT_TRUE(ch == 0xB0 || ch == 0xDB || ch == 0xDC || ch == 0xDF) << row << ":" << i;
      }
    }
    EXPECT_EQ(s.Row(4), std::string(80, ' '));
    EXPECT_EQ(s.Row(13), std::string(80, ' '));
  });
  s.Run();
}

TEST(StartUp, StartScreenShowsDateVersionAndPaperHint) {
  Session s("04-05-1990");
  s.WithReturnAddress();
  // With no key pressed the pause lasts from second 1 to second 5, so second 3 is after the splash
  // and before the menu.
  s.At(3).Check([&] {
    EXPECT_EQ(s.Text(1, 62, 13), "Apirl 5 1990 ");
    EXPECT_EQ(s.CellAt(1, 62), (Cell{'A', 10, 0}));
    EXPECT_EQ(s.Text(1, 1, 16), "020790p Ver 1.e ");
    EXPECT_EQ(s.Text(24, 22, 35), "Use 5 X 3 inch tractor fed labels. ");
    EXPECT_EQ(s.CellAt(24, 22).fg, 10);
    EXPECT_EQ(s.Text(6, 8, 2), "\xB0\xB0");  // the banner stays visible
  });
  s.Run();
}

TEST(MainMenu, EveryCellOfTheMenu) {
  Session s("12-23-2026", "10:00:00");
  s.WithReturnAddress();
  s.At(kMenuAt + 0.5).Check([&] {
    // Rows are compared whole, so each string must come to 80 cells. Row 3 is 18 + 1 + 7 + 26 + 8
    // + 1 + 19, which puts the sides of the frame in columns 19 and 61.
    const std::string rows[] = {
        std::string(80, ' '),
        std::string(80, ' '),
        std::string(18, ' ') + "\xC9" + std::string(7, '\xCD') + " Shipping Label Main Menu " +
            std::string(8, '\xCD') + "\xBB" + std::string(19, ' '),
        std::string(18, ' ') + "\xBA  Sample label" + std::string(27, ' ') + "\xBA" +
            std::string(19, ' '),
    };
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(s.Row(r), rows[r - 1]) << r;
    EXPECT_EQ(s.Text(5, 22, 21), "Return Address Change");
    EXPECT_EQ(s.Text(6, 22, 36), "Label or Space Bar (Ship To Address)");
    EXPECT_EQ(s.Text(7, 20, 41), std::string(41, ' '));
    EXPECT_EQ(s.Text(8, 22, 8), "Date Set");
    EXPECT_EQ(s.Text(9, 22, 8), "Time Set");
    EXPECT_EQ(s.Text(10, 22, 31), "Check Disk Space (*.shp files) ");
    EXPECT_EQ(s.Text(11, 22, 20), "Help & Program info.");
    EXPECT_EQ(s.Text(12, 22, 37), "F9 to Switch Package Numbering OFF/ON");
    EXPECT_EQ(s.Text(13, 22, 17), "Quit. Q,E, or ESC");
    EXPECT_EQ(s.CellAt(14, 19).ch, 0xC8);
    EXPECT_EQ(s.CellAt(14, 61).ch, 0xBC);
    // Row 7 is left out because it is blank inside the frame. Comparing a cell with its own
    // character leaves only the colours to be tested: 11 for the command letter, 3 for the text
    // after it. Column 25 is past the highlight even on row 12, where F and 9 are both bright.
    for (int r : {4, 5, 6, 8, 9, 10, 11, 12, 13}) {
      EXPECT_EQ(s.CellAt(r, 22), (Cell{s.CellAt(r, 22).ch, 11, 0})) << r;
      EXPECT_EQ(s.CellAt(r, 25).fg, 3) << r;
    }
    EXPECT_EQ(s.CellAt(12, 23), (Cell{'9', 11, 0}));
    EXPECT_EQ(s.CellAt(12, 24), (Cell{' ', 3, 0}));
    EXPECT_EQ(s.Row(25),
              "   020790p Ver 1.e       12-23-2026      10:00:05     Package Numbering is ON   ");
    EXPECT_EQ(s.CellAt(25, 4).fg, 11);
    EXPECT_EQ(s.CellAt(25, 26).fg, 11);
    EXPECT_EQ(s.CellAt(25, 42).fg, 6);
    EXPECT_EQ(s.CellAt(25, 55).fg, 12);
    EXPECT_EQ(s.CellAt(3, 19), (Cell{0xC9, 2, 0}));
  });
  // No key is pressed in between, so the clock must advance while the menu waits: 8.2 seconds
  // after 10:00:00 it reads 10:00:08.
  s.At(kMenuAt + 3.2).Check([&] { EXPECT_EQ(s.Text(25, 42, 8), "10:00:08"); });
  s.Run();
}

TEST(MainMenu, QuitKeysEndTheProgramWithColours10On0) {
  for (const char* key : {"q", "Q", "e", "E", "\x1B"}) {
    Session s;
    s.WithReturnAddress();
    s.Type(key);
    EXPECT_EQ(s.Run(), 0) << key;
    EXPECT_EQ(s.Row(1), std::string(80, ' '));
    EXPECT_EQ(s.app.con.Foreground(), 10);
    EXPECT_EQ(s.app.con.Background(), 0);
  }
}

// F3 acts as typed text. Its first letter is already a quit command, so the remaining characters
// must still be in the queue when the program ends.
TEST(MainMenu, F3EndsTheProgram) {
  Session s;
  s.WithReturnAddress();
  s.Press(F(3));
  EXPECT_EQ(s.Run(), 0);
  // The E of "End" and Enter quit; the rest of the text was never read.
  EXPECT_EQ(s.TakeLeftKeys(), (std::vector<Key>{CharKey('n'), CharKey('d'), kEnter}));
}

TEST(MainMenu, F5RedrawsTenTimesAndF6Eleven) {
  for (auto [key, draws] : {std::pair{5, 10}, std::pair{6, 11}}) {
    Session s;
    s.WithReturnAddress();
    s.Press(F(key)).Type("q");
    EXPECT_EQ(s.Run(), 0);
    // The 1 is the draw when the menu first appears; the closing q adds none. F5 therefore gives
    // 11 draws in all and F6 gives 12.
    EXPECT_EQ(s.MenuDraws(), 1 + draws) << "F" << key;
  }
}

TEST(MainMenu, ExtendedAndUnknownKeysOnlyRedraw) {
  Session s;
  s.WithReturnAddress();
  s.Press(F(1)).Press(kUp).Press(F(10)).Press(ExtendedKey(16)).Type("xZ9").Type("q");
  EXPECT_EQ(s.Run(), 0);
  // Seven keys, each with one redraw, plus the first draw; q quits without drawing.
  EXPECT_EQ(s.MenuDraws(), 8);
}

// Alt-1, Alt-Space (no PC code), Shift-F1 and Ctrl-Up redraw like F1; a refused byte reaches no
// command at all: it beeps, and the menu is not even drawn again.
TEST(MainMenu, AltModifiedAndRefusedKeysNeverQuit) {
  Session s;
  s.WithReturnAddress();
  s.At(6).Press(ExtendedKey(120)).Press(ExtendedKey(kScanNoMatch)).Press(ExtendedKey(84));
  s.Press(ExtendedKey(141)).Press(kRefusedKey).Press(kRefusedKey);
  // Starts at a value no count can have, so the test fails if the check at second 7 does not run.
  // Counting there, ahead of the q, keeps the result to the two refused keys.
  int beepsBefore = -1;
  s.At(7).Check([&] { beepsBefore = s.Beeps(); });
  s.Type("q");
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.MenuDraws(), 5);
  EXPECT_EQ(beepsBefore, 2);
}

TEST(MainMenu, LowerCaseCommandsWork) {
  Session s;
  s.WithReturnAddress();
  s.Type("d");
  s.At(kMenuAt + 1).Check([&] { EXPECT_EQ(s.Text(17, 1, 16), "Current date is "); });
  s.Press(kEnter);
  s.At(kMenuAt + 2).Type("t");
  s.At(kMenuAt + 3).Check([&] { EXPECT_EQ(s.Text(17, 1, 16), "Current time is "); });
  s.Press(kEnter);
  s.At(kMenuAt + 4).Type("c");
  s.At(kMenuAt + 5).Check([&] {
    EXPECT_NE(s.Screen().find("Press any key to continue"), std::string::npos);
  });
  // The x only answers the prompt; the q is then read by the menu.
  s.Type("x").Type("q");
  EXPECT_EQ(s.Run(), 0);
}

TEST(MainMenu, KeyDuringSplashEndsItButNotTheFourSecondPause) {
  Session s;
  s.WithReturnAddress();
  s.At(0.5).Type("d");
  s.At(4.4).Check([&] { EXPECT_EQ(s.Text(24, 22, 10), "Use 5 X 3 "); });
  s.At(4.6).Check([&] { EXPECT_EQ(s.Text(17, 1, 16), "Current date is "); });
  s.Run(1);
}

// A key that arrives in the pause itself cuts it short: pressed at 2, it has the date prompt up by
// 2.1, where an undisturbed start would wait until 5.
TEST(MainMenu, KeyDuringFourSecondPauseEndsItAndIsTheFirstCommand) {
  Session s;
  s.WithReturnAddress();
  s.At(2).Type("d");
  s.At(2.1).Check([&] { EXPECT_EQ(s.Text(17, 1, 16), "Current date is "); });
  s.Run(1);
}

}  // namespace
}  // namespace parvelt::test
