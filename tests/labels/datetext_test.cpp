/*
 * Checks the words made from the clock's date, both by calling BuildDateText directly and by
 * running the whole program. Years from 1990 to 2099 are put into words at once. The years just
 * outside, 1989 and 2100, first bring up the date and time prompts, which read the keys queued
 * before the run and can set the session's clock.
 */
#include "labels/datetext.h"

#include <gtest/gtest.h>

#include "support/rig.h"

namespace parvelt::test {
namespace {

TEST(BuildDateText, PlausibleDatesInWordsWithoutCommands) {
  struct Case {
    const char* date;
    const char* text;
  };
  // The first and last accepted years are both here, and a day loses its leading zero:
  // "01-09-2011" gives "January 9 2011".
  const Case cases[] = {
      {"04-05-1990", "Apirl 5 1990"},      {"12-23-2026", "December 23 2026"},
      {"09-30-2010", "September 30 2010"}, {"01-09-2011", "January 9 2011"},
      {"02-10-2099", "February 10 2099"},  {"11-01-2050", "November 1 2050"},
  };
  for (const Case& c : cases) {
    Session s(c.date);
    s.WithReturnAddress();
    std::string text;
    s.RunRoutine([&](App& app) { BuildDateText(app, text); });
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(s.Screen().find("Current date"), std::string::npos) << c.date;
  }
}

TEST(BuildDateText, ImplausibleYearRunsDateThenTimeAndKeepsTheOldText) {
  for (const char* date : {"01-01-1980", "12-31-1989", "01-01-2100"}) {
    Session s(date, "08:30:00");
    s.WithReturnAddress();
    s.Type("12-23-26\r").Type("9:15\r");
    std::string text;
    s.RunRoutine([&](App& app) { BuildDateText(app, text); });
    EXPECT_NE(s.Screen().find(std::string("Current date is ")), std::string::npos) << date;
    EXPECT_NE(s.Screen().find("Current time is 08:30:00"), std::string::npos) << date;
    EXPECT_EQ(s.clock.DateText(), "12-23-2026") << date;
    EXPECT_EQ(s.clock.TimeText().substr(0, 5), "09:15") << date;
  }
  Session s("01-01-1980");
  s.WithReturnAddress();
  // One bare return for each prompt leaves the clock alone, and the text is still made from 1980.
  s.Type("\r\r");
  std::string text;
  s.RunRoutine([&](App& app) { BuildDateText(app, text); });
  EXPECT_EQ(text, "January 1 1980");
  EXPECT_EQ(s.Text(1, 1, 30), "Current date is Tue 01-01-1980");
}

TEST(BuildDateText, CorrectedClockIsSeenByTheMenuButNotByTheStartScreen) {
  Session s("01-01-1980", "10:00:00");
  s.WithReturnAddress();
  s.Type("12-23-26\r\r");
  // Checks run by their time, not in the order written: at 1.5 s the text built before the
  // correction is showing, at 5.5 s the menu has the new date.
  s.At(5.5).Check([&] { EXPECT_EQ(s.Text(25, 26, 10), "12-23-2026"); });
  s.At(1.5).Check([&] { EXPECT_EQ(s.Text(1, 62, 14), "January 1 1980"); });
  s.Run();
}

}  // namespace
}  // namespace parvelt::test
