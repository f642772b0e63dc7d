/*
 * Pins down how the size notice is split into rows, first by exact rows for chosen windows, then
 * by rules that must hold over a sweep of widths. The table fixes where breaks fall; the sweep
 * ignores their place and checks only fit, trimmed ends and complete text.
 */
#include "terminal/size_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace parvelt {
namespace {

// Drops spaces because a break between words swallows one while a cut inside a word does not;
// without them, both compare equal to the unbroken notice.
std::string WithoutSpaces(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) {
    for (char ch : row) {
      if (ch != ' ') text += ch;
    }
  }
  return text;
}

// The notice breaks at its clauses first, so that the way out stays one piece where it can.
TEST(SizeNotice, RowsForTheWindow) {
  struct Case {
    int width, height;
    std::vector<std::string> rows;
  };
  // The 72 x 5 text is exactly 72 characters, so one column less moves the last clause down. At
  // width 6, "Parvelt" and "window;" have 7 characters and are cut.
  const Case cases[] = {
      {80, 24, {"Parvelt needs an 80 x 25 window; this one is 80 x 24; Ctrl-C ends Parvelt"}},
      {72, 5, {"Parvelt needs an 80 x 25 window; this one is 72 x 5; Ctrl-C ends Parvelt"}},
      {71, 5, {"Parvelt needs an 80 x 25 window; this one is 71 x 5;", "Ctrl-C ends Parvelt"}},
      {200, 24, {"Parvelt needs an 80 x 25 window; this one is 200 x 24; Ctrl-C ends Parvelt"}},
      {60, 25, {"Parvelt needs an 80 x 25 window; this one is 60 x 25;", "Ctrl-C ends Parvelt"}},
      {40, 25, {"Parvelt needs an 80 x 25 window;", "this one is 40 x 25; Ctrl-C ends Parvelt"}},
      {30, 25, {"Parvelt needs an 80 x 25", "window; this one is 30 x 25;", "Ctrl-C ends Parvelt"}},
      {6,
       9,
       {"Parvel", "t", "needs", "an 80", "x 25", "window", ";", "this", "one is", "6 x 9;",
        "Ctrl-C", "ends", "Parvel", "t"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeNoticeRows(c.width, c.height), c.rows) << c.width << " x " << c.height;
  }
}

// Whatever the width, every row fits and nothing of the notice is lost or doubled.
TEST(SizeNotice, EveryWidthKeepsTheWholeText) {
  for (int width = 1; width <= 90; ++width) {
    const std::vector<std::string> rows = SizeNoticeRows(width, 24);
    // With no rows, the loop below would check nothing.
    ASSERT_FALSE(rows.empty()) << width;
    for (const std::string& row : rows) {
      EXPECT_FALSE(row.empty()) << width;
      EXPECT_LE(row.size(), static_cast<size_t>(width)) << width << ": " << row;
      EXPECT_NE(row.front(), ' ') << width << ": " << row;
      EXPECT_NE(row.back(), ' ') << width << ": " << row;
    }
    const std::string notice = "Parvelt needs an 80 x 25 window; this one is " +
                               std::to_string(width) + " x 24; Ctrl-C ends Parvelt";
    EXPECT_EQ(WithoutSpaces(rows), WithoutSpaces({notice})) << width;
  }
}

}  // namespace
}  // namespace parvelt
