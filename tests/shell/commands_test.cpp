/*
 * Runs single shell commands through RunCommand on a scripted Session and checks the screen, the
 * session clock or the returned code. Keystrokes are scripted before RunRoutine starts, because
 * the prompts take their answers from that script while it runs. The expectations after it read
 * what the command left behind.
 */
#include "shell/commands.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

TEST(Commands, DateShowsAsksAndSetsTheClock) {
  struct Case {
    const char* typed;
    const char* date;
  };
  // An empty reply keeps the date, a two-digit 27 becomes 2027, and slashes work like dashes.
  // Month 13, 30 February and xyz are refused until a valid or empty reply comes.
  const Case cases[] = {
      {"\r", "12-23-2026"},
      {"01-02-27\r", "01-02-2027"},
      {"3/4/1999\r", "03-04-1999"},
      {"13-01-27\r02-29-2028\r", "02-29-2028"},
      {"02-30-2027\rxyz\r\r", "12-23-2026"},
  };
  for (const Case& c : cases) {
    Session s;
    s.Type(c.typed);
    int code = -1;
    s.RunRoutine([&](App& app) {
      Locate(app, 17, 1);
      code = RunCommand(app, "Date");
    });
    EXPECT_EQ(code, kOk);
    EXPECT_EQ(s.clock.DateText(), c.date) << c.typed;
    EXPECT_EQ(s.Text(17, 1, 30), "Current date is Wed 12-23-2026") << c.typed;
    EXPECT_EQ(s.Text(18, 1, 27), "Enter new date (mm-dd-yy): ") << c.typed;
  }
}

TEST(Commands, TimeShowsAsksAndSetsTheClock) {
  Session s("12-23-2026", "10:00:00");
  s.Type("25:00\r14:05:09\r");
  s.RunRoutine([&](App& app) {
    Locate(app, 17, 1);
    RunCommand(app, "time");
  });
  EXPECT_EQ(s.Text(17, 1, 27), "Current time is 10:00:00.00");
  // The refused reply stays visible, with the error on the row beneath; only the second reply
  // reaches the clock.
  EXPECT_EQ(s.Text(18, 1, 21), "Enter new time: 25:00");
  EXPECT_EQ(s.Text(19, 1, 12), "Invalid time");
  EXPECT_EQ(s.clock.TimeText(), "14:05:09");
}

TEST(Commands, BackspaceTakesBackTypedCharacters) {
  Session s;
  s.Type("01-0X\b\b2-27\r");
  s.RunRoutine([&](App& app) { RunCommand(app, "date"); });
  EXPECT_EQ(s.clock.DateText(), "01-02-2027");
  // The prompt is 27 columns wide, so the reply starts at column 28. Two backspaces cut 01-0X to
  // 01-, and 2-27 completes it.
  EXPECT_EQ(s.Text(2, 28, 9), "01-2-27  ");
}

TEST(Commands, DirListsShpFilesAndFreeSpace) {
  Session s;
  s.WriteFile("ship.shp", std::string(1234, 'x'));
  s.WriteFile("FROM.SHP", "abc");
  s.WriteFile("notes.txt", "ignored");
  s.RunRoutine([&](App& app) {
    Locate(app, 15, 1);
    RunCommand(app, "dir *.shp");
  });
  const std::string screen = s.Screen();
  EXPECT_NE(screen.find("FROM.SHP"), std::string::npos);
  EXPECT_NE(screen.find("ship.shp"), std::string::npos);
  EXPECT_EQ(screen.find("notes.txt"), std::string::npos);
  EXPECT_NE(screen.find(" 1234  "), std::string::npos);
  EXPECT_NE(screen.find("2 file(s)"), std::string::npos);
  // 1234 + 3 bytes: the text file must not be counted.
  EXPECT_NE(screen.find("1237 bytes"), std::string::npos);
  EXPECT_NE(screen.find("bytes free"), std::string::npos);
}

TEST(Commands, PauseWaitsForOneKey) {
  Session s;
  s.At(7).Type("ab");
  s.RunRoutine([&](App& app) {
    RunCommand(app, "pause");
    // The pause takes only the first of the two keys.
    EXPECT_EQ(PollKey(app), "b");
  });
  EXPECT_EQ(s.Text(1, 1, 31), "Press any key to continue . . .");
  EXPECT_DOUBLE_EQ(s.Now(), 7);
}

TEST(Commands, UnknownCommandCannotStart) {
  Session s;
  int code = 0;
  s.RunRoutine([&](App& app) { code = RunCommand(app, "format c:"); });
  EXPECT_EQ(code, kCommandNotStarted);
}

}  // namespace
}  // namespace parvelt::test
