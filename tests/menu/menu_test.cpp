#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/rig.h"

namespace parvelt::test {
namespace {

TEST(MainMenu, DrawsFrameItemsAndStatusRow) {
  Session s;
  s.WithReturnAddress();
  s.At(10).Check([&] {
    EXPECT_EQ(s.Text(3, 19, 43),
              "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD Shipping Label Main Menu "
              "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
    EXPECT_EQ(s.Text(4, 22, 12), "Sample label");
    EXPECT_EQ(s.Text(25, 4, 15), "020790p Ver 1.e");
    EXPECT_EQ(s.Text(25, 55, 24), "Package Numbering is ON ");
  });
  s.Type("q");
  EXPECT_EQ(s.Run(), 0);
}

// R asks about the address it shows in three colours: the question green, RETURN blinking light
// green, and the question goes on in green up to the blinking answer mark.
TEST(MainMenu, ReturnAddressQuestionInItsColours) {
  Session s;
  s.WithReturnAddress();
  s.At(7).Type("r");
  s.At(8).Check([&] {
    EXPECT_EQ(s.Text(14, 21, 36), "Is this the Right RETURN Address ?  ");
    const struct {
      int col;
      int fg;
    } cells[] = {{21, 2}, {37, 2}, {38, 26}, {44, 26}, {45, 2}, {54, 2}, {56, 2}, {57, 26}};
    for (const auto& cell : cells) {
      EXPECT_EQ(s.CellAt(14, cell.col).fg, cell.fg) << cell.col;
      EXPECT_EQ(s.CellAt(14, cell.col).bg, 0) << cell.col;
    }
  });
  s.At(9).Type("yq");
  EXPECT_EQ(s.Run(), 0);
}

// Q arrives 5 or 6 ms before the idle timer runs out and every look at the keyboard costs 1 ms:
// the menu reads the Q and writes its clock in time, and the 900 s are crossed by the quit
// sequence's own steps. The program must still end normally on a cleared screen, without the
// screen saver. (Sent 4 ms or less before, the clock write meets the run-out timer first, and the
// saver takes the Q.)
TEST(MainMenu, QuitJustBeforeTheIdleTimerRunsOutEndsNormally) {
  for (int64_t early : {5, 6}) {
    SCOPED_TRACE(early);
    Session s;
    s.WithReturnAddress();
    s.terminal.onLook = [&, note = s.terminal.onLook] {
      note();
      s.clock.Advance(1);
    };
    s.At(10).Check([&] {
      ASSERT_TRUE(s.app.idle.armed);
      s.terminal.AddKeys(s.app.idle.deadlineMs - early, {CharKey('Q')});
    });
    EXPECT_EQ(s.Run(), 0);
    EXPECT_FALSE(s.app.idle.armed);
    std::string blank(80, ' ');
    for (int row = 2; row <= 25; ++row) blank += '\n' + std::string(80, ' ');
    EXPECT_EQ(s.Screen(), blank);
    EXPECT_EQ(s.app.con.Foreground(), 10);
  }
}

// A normal user may not set the machine's clock: the refusal stays on the screen until a key,
// and only then is the menu drawn again, with the clock as it was.
TEST(MainMenu, RefusedClockChangeIsShownUntilAKey) {
  struct Case {
    const char* command;
    const char* typed;
    const char* refusal;
  };
  const Case cases[] = {
      {"d", "01-02-27\r", "Unable to set the date: Operation not permitted"},
      {"T", "14:05\r", "Unable to set the time: Operation not permitted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Session s;
    s.WithReturnAddress();
    s.clock.setError = EPERM;
    s.At(10).Type(c.command);
    s.At(11).Type(c.typed);
    s.At(100).Check([&] {
      EXPECT_EQ(s.Text(19, 1, 80), std::string(c.refusal).append(80 - strlen(c.refusal), ' '));
      EXPECT_EQ(s.Text(20, 1, 32), "Press any key to continue . . . ");
      EXPECT_EQ(s.MenuDraws(), 1);
    });
    s.At(101).Type("x");
    s.At(102).Check([&] {
      EXPECT_EQ(s.MenuDraws(), 2);
      EXPECT_EQ(s.Text(3, 27, 26), " Shipping Label Main Menu ");
      EXPECT_EQ(s.Screen().find("Unable"), std::string::npos);
    });
    s.At(103).Type("q");
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.clock.DateText(), "12-23-2026");
    EXPECT_EQ(s.clock.TimeText(), "10:01:43");
  }
}

}  // namespace
}  // namespace parvelt::test
