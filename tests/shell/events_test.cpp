// F9 and the idle timer: when they are served and what their handlers leave on screen.
#include "shell/events.h"

#include <gtest/gtest.h>

#include <set>

#include "menu/menu.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

constexpr double kMenuAt = 5;

std::string StatusText(const Session& s) { return s.Text(25, 55, 24); }

bool SaverShowing(const Session& s) {
  return s.Screen().find("Hit any key, to return to menu.") != std::string::npos;
}

TEST(PackageNumbering, F9AtTheMenuRepaintsAtOnce) {
  Session s;
  s.WithReturnAddress();
  s.At(kMenuAt + 1).Press(F(9));
  s.At(kMenuAt + 1.5).Check([&] {
    EXPECT_EQ(StatusText(s), "Package Numbering is OFF");
    EXPECT_EQ(s.CellAt(25, 76), (Cell{'O', 12, 0}));
    EXPECT_FALSE(s.app.PackageNumbering);
  });
  s.At(kMenuAt + 2).Press(F(9));
  s.At(kMenuAt + 2.5).Check([&] { EXPECT_EQ(StatusText(s), "Package Numbering is ON "); });
  s.At(kMenuAt + 3).Press(F(9));
  s.At(kMenuAt + 3.5).Type("x");  // the redraw after a key writes OFF afresh
  s.At(kMenuAt + 4).Check([&] { EXPECT_EQ(StatusText(s), "Package Numbering is OFF"); });
  s.Run();
}

TEST(PackageNumbering, WaitingReadServesTheMarkAfterItsKeyAndTwoPressesToggleOnce) {
  Session s;
  s.WithReturnAddress();
  std::string between;
  s.At(1).Press(F(9));
  s.At(2).Press(F(9));
  s.At(2.5).Check([&] { between = StatusText(s); });
  s.At(3).Type("a");
  char got = 0;
  s.RunRoutine([&](App& app) {
    ClearScreen(app);
    SetColors(app, 14, 1);
    Locate(app, 10, 20);
    got = ReadChar(app);
    WriteText(app, std::string(1, got));
  });
  EXPECT_EQ(between, std::string(24, ' '));
  EXPECT_EQ(got, 'a');
  EXPECT_FALSE(s.app.PackageNumbering);
  EXPECT_EQ(StatusText(s), "Package Numbering is OFF");
  // The cursor went back, and the colours are left at 2 on 0.
  EXPECT_EQ(s.CellAt(10, 20), (Cell{'a', 2, 0}));
}

TEST(PackageNumbering, F9EndsAPauseAndIsServedAtOnce) {
  Session s;
  s.WithReturnAddress();
  s.At(3).Press(F(9));
  double ended = 0;
  s.RunRoutine([&](App& app) {
    Pause(app, 10);
    ended = s.Now();
  });
  EXPECT_DOUBLE_EQ(ended, 3);
  EXPECT_FALSE(s.app.PackageNumbering);
}

TEST(PackageNumbering, PendingCursorComesBackAsTheStartOfTheNextRow) {
  for (int row : {10, 24}) {
    Session s;
    s.WithReturnAddress();
    s.At(1).Press(F(9));
    s.At(2).Type("k");
    s.RunRoutine([&](App& app) {
      Locate(app, 1, 1);
      WriteText(app, "top");
      Locate(app, row, 78);
      WriteText(app, "abc");
      ReadChar(app);
      WriteText(app, "d");
    });
    const int expectRow = row == 24 ? 24 : row + 1;
    EXPECT_EQ(s.CellAt(expectRow, 1), (Cell{'d', 2, 0})) << row;
    EXPECT_EQ(s.Text(1, 1, 3), "top") << row;  // nothing scrolled
  }
}

TEST(Pause, KeyEndsItWithoutBeingTakenButWaitingKeysDoNot) {
  Session s;
  s.WithReturnAddress();
  s.Type("w");
  s.At(2).Type("k");
  double ended = 0;
  std::string next;
  s.RunRoutine([&](App& app) {
    Pause(app, 4);
    ended = s.Now();
    next = PollKey(app);
    next += PollKey(app);
  });
  EXPECT_DOUBLE_EQ(ended, 2);
  EXPECT_EQ(next, "wk");
}

// The idle timer bounds every sleep but a waiting read's, and never while a command runs.
TEST(WaitForInput, EarliestDeadlineIsBoundedByTheArmedIdleTimer) {
  struct Case {
    bool armed, expired;
    int commandDepth;
    int64_t deadline, expected;
  };
  const Case cases[] = {
      {false, false, 0, -1, -1},          {false, false, 0, 2'000, 2'000},
      {true, false, 0, -1, 900'000},      {true, false, 0, 2'000, 2'000},
      {true, false, 0, 950'000, 900'000}, {true, true, 0, 2'000, 2'000},
      {true, false, 1, -1, -1},           {true, false, 1, 950'000, 950'000},
  };
  for (const Case& c : cases) {
    Session s;
    s.app.idle.armed = c.armed;
    s.app.idle.expired = c.expired;
    s.app.idle.deadlineMs = 900'000;
    s.app.commandDepth = c.commandDepth;
    EXPECT_EQ(EarliestDeadline(s.app, c.deadline), c.expected)
        << c.armed << c.expired << c.commandDepth << " " << c.deadline;
  }
}

// The screen is shown before the sleep, once, and a soft key arrives as its text.
TEST(WaitForInput, ShowsThenSleepsUntilAKeyOrTheDeadline) {
  Session s;
  s.At(3).Press(F(3));
  std::vector<double> woke;
  int showsBefore = 0;
  int showsAfter = 0;
  s.RunRoutine([&](App& app) {
    WriteText(app, "x");
    showsBefore = s.terminal.shows;
    WaitForInput(app, 1'000);
    woke.push_back(s.Now());
    WaitForInput(app, -1);
    woke.push_back(s.Now());
    showsAfter = s.terminal.shows;
  });
  EXPECT_EQ(woke, (std::vector<double>{1, 3}));
  EXPECT_EQ(showsAfter - showsBefore, 1);
  EXPECT_EQ(s.TakeLeftKeys(), (std::vector<Key>{CharKey('E'), CharKey('n'), CharKey('d'), kEnter}));
}

TEST(IdleTimer, SaverAfter900SecondsAndKeyReturnsToAFreshMenu) {
  Session s;
  s.WithReturnAddress();
  s.At(kMenuAt + 899).Check([&] { EXPECT_FALSE(SaverShowing(s)); });
  s.At(kMenuAt + 902.5).Check([&] {
    EXPECT_TRUE(SaverShowing(s));
    EXPECT_EQ(s.Screen().find("Shipping Label Main Menu"), std::string::npos);
  });
  s.At(kMenuAt + 903).Type("d");  // taken by the saver: the date command does not run
  s.At(kMenuAt + 905).Check([&] {
    EXPECT_NE(s.Screen().find("Shipping Label Main Menu"), std::string::npos);
    EXPECT_EQ(s.Screen().find("Current date"), std::string::npos);
    EXPECT_EQ(s.MenuDraws(), 2);
    // The saver ends in green on black, whatever its last message's colour, and the fresh menu is
    // cleared in those colours.
    EXPECT_EQ(s.CellAt(20, 40), (Cell{' ', 2, 0}));
  });
  s.Run();
}

TEST(IdleTimer, SaverMessageMovesWithinBoundsOnceASecond) {
  Session s;
  s.WithReturnAddress();
  std::vector<std::pair<int, int>> places;
  for (int i = 0; i < 40; ++i) {
    s.At(kMenuAt + 901.5 + i).Check([&] {
      for (int r = 1; r <= 25; ++r) {
        size_t at = s.Row(r).find("Hit any key");
        if (at == std::string::npos) continue;
        places.emplace_back(r, static_cast<int>(at) + 1);
        const Cell cell = s.CellAt(r, static_cast<int>(at) + 1);
        EXPECT_GE(cell.fg, 1);
        EXPECT_LE(cell.fg, 15);
        EXPECT_EQ(cell.bg, 0);
      }
    });
  }
  s.Run();
  ASSERT_EQ(places.size(), 40U);
  std::set<std::pair<int, int>> distinct(places.begin(), places.end());
  EXPECT_GT(distinct.size(), 30U);
  for (auto [row, col] : places) {
    EXPECT_LE(row, 23);
    EXPECT_LE(col, 47);
  }
}

TEST(IdleTimer, F3DuringSaverEndsItAndTheRestReachesTheMenu) {
  Session s;
  s.WithReturnAddress();
  s.At(kMenuAt + 905).Press(F(3));
  s.Run();
  // "E" ends the saver (one redraw), "n" matches nothing (a second), "d" runs the date command,
  // which takes the Enter, and the menu is drawn a third time.
  EXPECT_EQ(s.MenuDraws(), 4);
  EXPECT_NE(s.Screen().find("Shipping Label Main Menu"), std::string::npos);
}

TEST(IdleTimer, FiresOncePerArming) {
  Session s;
  s.WithReturnAddress();
  int jumps = 0;
  s.At(1000).Type("x");  // the timer ran out at 900 s; served after this key
  s.At(1003).Type("y");  // ends the saver
  s.At(3000).Type("z");
  s.RunRoutine([&](App& app) {
    ArmIdleTimer(app);
    try {
      ReadChar(app);
      WriteText(app, "not reached");
    } catch (const MenuJump& jump) {
      ++jumps;
      EXPECT_EQ(jump.entry, MenuEntry::kRedraw);
    }
    ReadChar(app);
    ClearScreen(app);
    WriteText(app, "again");
  });
  EXPECT_EQ(jumps, 1);
  EXPECT_EQ(s.Text(1, 1, 5), "again");
  EXPECT_FALSE(s.app.idle.armed);
}

TEST(IdleTimer, NoSaverWhileDisarmed) {
  Session s;
  s.WithReturnAddress();
  s.At(2000).Type("x");
  std::string text;
  s.RunRoutine([&](App& app) {
    ArmIdleTimer(app);
    DisarmIdleTimer(app);
    ReadChar(app);
    WriteText(app, "done");
  });
  EXPECT_FALSE(s.jumped);
  EXPECT_EQ(s.Text(1, 1, 4), "done");
}

TEST(IdleTimer, StandsStillWhileACommandRuns) {
  Session s;
  s.WithReturnAddress();
  s.At(kMenuAt + 10).Type("t");
  s.At(kMenuAt + 1500).Check([&] {
    EXPECT_FALSE(SaverShowing(s));
    EXPECT_EQ(s.Text(17, 1, 16), "Current time is ");
  });
  s.Press(F(9));  // an ordinary key of the command
  s.Press(kEnter);
  s.At(kMenuAt + 1501).Check([&] {
    EXPECT_TRUE(s.app.PackageNumbering);
    EXPECT_NE(s.Screen().find("Shipping Label Main Menu"), std::string::npos);
  });
  s.Run();
}

}  // namespace
}  // namespace parvelt::test
