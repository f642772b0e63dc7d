// The log viewer, driven key by key in virtual time: keys at whole seconds, checks half a second
// later while the viewer waits for the next key.
#include "log/viewer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/clock.h"
#include "log/log_fixtures.h"
#include "support/rig.h"
#include "terminal/terminal.h"

namespace parvelt::test {
namespace {

// The viewer is entered from the maintenance menu, which leaves the colours at 2 on 0.
void ViewFromMenu(App& app) {
  SetColors(app, 2, 0);
  ViewLog(app);
}

std::string Shown(const Session& s) { return s.Text(21, 46, 4); }
std::string Company(const Session& s) { return s.Text(10, 36, 10); }

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

TEST(ViewLog, DrawsTheFormAndTheFirstRecord) {
  Session s;
  s.WriteFile("ship.shp",
              LogLine({"12-14-1990", "09:05:27", "2", "Northern Supply Ltd.", "45 Harbour Road",
                       "Halifax", "Nova Scotia", "B3H 1A1", "Fragile, this side up"}) +
                  NumberedLog(2));
  s.At(0.5).Check([&] {
    auto at = [&](int row, int col, const std::string& text) {
      EXPECT_EQ(s.Text(row, col, static_cast<int>(text.size())), text) << row;
    };
    at(2, 31, "View Shipping Log ");
    EXPECT_EQ(s.CellAt(2, 31), (Cell{'V', 2, 0}));
    at(25, 7, "Hit Q to Quit, B for previous record, Any other Key for next record ");
    EXPECT_EQ(s.CellAt(25, 7), (Cell{'H', 2, 0}));
    at(21, 24, "Label now Displayed    1  ");
    EXPECT_EQ(s.CellAt(21, 24), (Cell{'L', 13, 0}));
    EXPECT_EQ(s.CellAt(21, 47), (Cell{'1', 10, 0}));
    at(6, 6, "Date and Time Label Entered:  12-14-1990  09:05:27 ");
    EXPECT_EQ(s.CellAt(6, 6), (Cell{'D', 13, 0}));
    EXPECT_EQ(s.CellAt(6, 36), (Cell{'1', 10, 0}));
    at(7, 6, "Number of Labels Printed :    2 ");
    at(10, 6, "Company:                      Northern Supply Ltd. ");
    at(11, 6, "Address:                      45 Harbour Road ");
    at(12, 6, "City,Province/State:          Halifax, Nova Scotia ");
    at(13, 6, "Postal/Zip Code:              B3H 1A1 ");
    at(15, 6, "Comment/Instruction Line:     Fragile, this side up ");
    EXPECT_EQ(s.CellAt(15, 6), (Cell{'C', 13, 0}));
    EXPECT_EQ(s.CellAt(15, 36), (Cell{'F', 10, 0}));
    at(22, 22, "Total Number of Records  3 ");
    EXPECT_EQ(s.CellAt(22, 47), (Cell{'3', 13, 0}));
    EXPECT_EQ(s.app.con.screen().cursorRow, 16);  // the comment ended its line
  });
  s.At(1).Type("Q");
  EXPECT_TRUE(s.RunRoutine(ViewFromMenu));
  EXPECT_EQ(s.app.ErrorContext, "LMView");
  EXPECT_EQ(s.app.ResumePoint, 2);
}

TEST(ViewLog, ThreeRecordWalkForwardAndBack) {
  Session s;
  s.WriteFile("ship.shp", NumberedLog(3));
  // X is any key but Q and B: letters, Space, an extended key, a function key.
  const std::vector<Key> keys = {CharKey('x'), kDown,        F(1),         CharKey('b'),
                                 CharKey('B'), CharKey('b'), CharKey('B'), CharKey(' ')};
  const std::vector<int> shown = {1, 2, 3, 3, 2, 1, 1, 1, 2};
  for (size_t i = 0; i < shown.size(); ++i) {
    s.At(static_cast<double>(i) + 0.5).Check([&, i] {
      const std::string n = std::to_string(shown[i]);
      EXPECT_EQ(Shown(s), " " + n + "  ") << "after key " << i;
      EXPECT_EQ(Company(s), "Company " + n + " ") << "after key " << i;
      EXPECT_EQ(s.Text(15, 36, 10), "Comment " + n + " ") << "after key " << i;
    });
    if (i < keys.size()) s.At(static_cast<double>(i) + 1).Press(keys[i]);
  }
  s.At(9).Type("q");
  double returnedAt = 0;
  EXPECT_TRUE(s.RunRoutine([&](App& app) {
    ViewFromMenu(app);
    returnedAt = s.Now();
  }));
  EXPECT_EQ(returnedAt, 9);
}

TEST(ViewLog, OneRecordIsReadAfreshOnEveryKeyButQ) {
  Session s;
  s.WriteFile("ship.shp", NumberedLog(1));
  s.At(0.5).Check([&] { EXPECT_EQ(Company(s), "Company 1 "); });
  s.At(0.6).Check([&] { s.WriteFile("ship.shp", LogLine(NumberedFields(7))); });
  s.At(1).Type("x");
  s.At(1.5).Check([&] {
    EXPECT_EQ(Shown(s), " 1  ");
    EXPECT_EQ(Company(s), "Company 7 ");
  });
  s.At(2).Type("Q");
  double returnedAt = 0;
  EXPECT_TRUE(s.RunRoutine([&](App& app) {
    ViewFromMenu(app);
    returnedAt = s.Now();
  }));
  EXPECT_EQ(returnedAt, 2);
}

TEST(ViewLog, KeepsTheFileOpenWhileBrowsingAndClosesItOnEveryWayOut) {
  struct Case {
    std::string log;
    std::string keys;  // one a second from 1 s
  };
  const Case cases[] = {
      {NumberedLog(3), "xq"},   // forward, then Q
      {NumberedLog(3), "xbQ"},  // back (a re-read), then Q
      {NumberedLog(1), "xq"},   // the last record again, then Q
      {"", "x"},                // End of File! and its key
  };
  for (const Case& c : cases) {
    Session s;
    s.WriteFile("ship.shp", c.log);
    for (size_t i = 0; i < c.keys.size(); ++i)
      s.At(static_cast<double>(i) + 1).Type(c.keys.substr(i, 1));
    const int before = OpenDescriptors();
    EXPECT_TRUE(s.RunRoutine(ViewFromMenu)) << c.keys;
    EXPECT_EQ(OpenDescriptors(), before) << c.keys;
  }
  // The record after the one on screen comes from the open file, not from a file opened anew.
  Session s;
  s.WriteFile("ship.shp", NumberedLog(3));
  s.At(0.5).Check([&] { std::filesystem::remove(s.Path("ship.shp")); });
  s.At(1).Type("x");
  s.At(1.5).Check([&] { EXPECT_EQ(Company(s), "Company 2 "); });
  s.At(2).Type("q");
  EXPECT_TRUE(s.RunRoutine(ViewFromMenu));
  EXPECT_FALSE(s.jumped);
}

TEST(ViewLog, EmptyLogShowsEndOfFileAfterTheTotal) {
  Session s;
  s.WriteFile("ship.shp", "");
  s.At(0.5).Check([&] {
    EXPECT_EQ(s.Text(22, 22, 40), "Total Number of Records  0 End of File! ");
    EXPECT_EQ(s.CellAt(22, 49), (Cell{'E', 13, 0}));
    EXPECT_EQ(s.Text(21, 24, 30), "Label now Displayed           ");
    EXPECT_EQ(s.Text(10, 6, 40), "Company:" + std::string(32, ' '));
  });
  s.At(1).Type("b");
  double returnedAt = 0;
  EXPECT_TRUE(s.RunRoutine([&](App& app) {
    ViewFromMenu(app);
    returnedAt = s.Now();
  }));
  EXPECT_EQ(returnedAt, 1);
}

TEST(ViewLog, SoftKeyF3StepsForwardFourTimesAndStopsAtTheLast) {
  const struct {
    int records;
    int shown;
  } cases[] = {{6, 5}, {3, 3}};
  for (const auto& c : cases) {
    Session s;
    s.WriteFile("ship.shp", NumberedLog(c.records));
    s.At(1).Press(F(3));
    s.At(1.5).Check([&] {
      EXPECT_EQ(Shown(s), " " + std::to_string(c.shown) + "  ") << c.records;
      EXPECT_TRUE(s.app.keys.empty());
    });
    s.At(2).Type("q");
    EXPECT_TRUE(s.RunRoutine(ViewFromMenu));
  }
}

TEST(ViewLog, LongestValuesAreShownWholeAndClearedCompletely) {
  const std::string comment42 = "Keep dry. Fragile, this side up. Handle wi";
  ASSERT_EQ(comment42.size(), 42U);
  const std::vector<std::string> longest = {
      "12-14-1990",         "23:59:59",           "99",
      std::string(40, 'C'), std::string(40, 'S'), std::string(19, 'T'),
      std::string(19, 'P'), std::string(19, 'Z'), comment42};
  Session s;
  s.WriteFile("ship.shp", LogLine(longest) + LogLine({"01-02-1991", "08:00:00", "1", "A", "B", "C",
                                                      "D", "E", "F"}));
  s.At(0.5).Check([&] {
    EXPECT_EQ(s.Text(15, 36, 43), comment42 + " ");
    EXPECT_EQ(s.Text(12, 36, 41), std::string(19, 'T') + ", " + std::string(19, 'P') + " ");
  });
  s.At(1).Type("x");
  s.At(1.5).Check([&] {
    // Each cleared run, holding the short value and blanks to its end.
    const struct {
      int row;
      int col;
      int width;
      std::string text;
    } runs[] = {{21, 46, 10, " 2 "}, {6, 36, 30, "01-02-1991  08:00:00"},
                {7, 36, 40, "1"},    {10, 36, 40, "A"},
                {11, 36, 40, "B"},   {12, 36, 40, "C, D"},
                {13, 36, 40, "E"},   {15, 36, 43, "F"}};
    for (const auto& r : runs) {
      EXPECT_EQ(s.Text(r.row, r.col, r.width), r.text + std::string(r.width - r.text.size(), ' '))
          << r.row;
    }
  });
  s.At(2).Type("q");
  EXPECT_TRUE(s.RunRoutine(ViewFromMenu));
}

TEST(ViewLog, NoLogReportsItAndLeavesForTheMainMenu) {
  Session s;
  EXPECT_TRUE(s.RunRoutine(ViewFromMenu));
  EXPECT_TRUE(s.jumped);
  EXPECT_EQ(s.Text(22, 5, 19), "NO LOG FILE EXISTS ");
}

TEST(ViewLog, LastRecordCutShortIsReportedAsAReadPastTheEnd) {
  Session s;
  s.WriteFile("ship.shp", NumberedLog(1) + "\"12-15-1990\",\"10:00:00\",\"3\",\"Cut Off\"\r\n");
  s.At(0.5).Check([&] { EXPECT_EQ(s.Row(1).substr(0, 23), "Error  62  has occured "); });
  s.At(1).Type("k");  // the report's key; the counting pass goes on
  s.At(1.5).Check([&] {
    EXPECT_EQ(s.Text(22, 22, 27), "Total Number of Records  2 ");
    EXPECT_EQ(Company(s), "Company 1 ");
  });
  s.At(2).Type("x");  // record 2 fails again while browsing
  s.At(2.5).Check([&] { EXPECT_EQ(s.Row(1).substr(0, 23), "Error  62  has occured "); });
  s.At(3).Type("k");
  s.At(3.5).Check([&] {
    EXPECT_EQ(Shown(s), " 2  ");
    EXPECT_EQ(s.Text(10, 36, 8), "Cut Off ");
  });
  s.At(4).Type("q");
  EXPECT_TRUE(s.RunRoutine(ViewFromMenu));
  EXPECT_FALSE(s.jumped);
}

// A log of more records than the count notes starts for, some of them not in the writer's shape
// (a blank before an item, bare items): the total counts them all, and B far into the log shows
// the record before, seeking to a noted start while the log is unchanged and reading the changed
// log from its start.
TEST(ViewLog, BackFarIntoALongLogShowsTheRecordBefore) {
  auto shaped = [](int n) {
    const std::vector<std::string> f = NumberedFields(n);
    if (n == 1500) return " " + LogLine(f);
    if (n == 2050) {
      std::string bare;
      for (const std::string& field : f) bare += (bare.empty() ? "" : ",") + field;
      return bare + "\r\n";
    }
    return LogLine(f);
  };
  std::string log;
  for (int n = 1; n <= 2600; ++n) log += shaped(n);
  Session s;
  s.WriteFile("ship.shp", log);
  s.At(1).Type(std::string(2100, 'x'));
  s.At(1.5).Check([&] {
    EXPECT_EQ(s.Text(22, 22, 30), "Total Number of Records  2600 ");
    EXPECT_EQ(s.Text(21, 46, 6), " 2101 ");
    EXPECT_EQ(Company(s), "Company 21");
  });
  // Back past the bare record and the one with a blank, each read where B lands.
  const int backs[] = {2100, 2050, 2049, 1500, 1025, 1024};
  double t = 2;
  int shownNow = 2101;
  for (int target : backs) {
    const std::string keys(static_cast<size_t>(shownNow - target), 'b');
    s.At(t).Type(keys);
    s.At(t + 0.5).Check([&, target] {
      EXPECT_EQ(s.Text(21, 46, 6), " " + std::to_string(target) + " ") << target;
      EXPECT_EQ(s.Text(10, 36, 14), ("Company " + std::to_string(target) + "      ").substr(0, 14))
          << target;
      EXPECT_EQ(s.Text(15, 36, 13), "Comment " + std::to_string(target) + " ") << target;
    });
    shownNow = target;
    t += 1;
  }
  // Forward again to 1029; then the log is written anew, its records longer: the noted starts no
  // longer hold, and B reads the new log from its start.
  s.At(t).Type("xxxxx");
  t += 1;
  s.At(t).Check([&] {
    std::string changed;
    for (int n = 1; n <= 2600; ++n) {
      std::vector<std::string> f = NumberedFields(n);
      f[3] = "Renamed Trading " + std::to_string(n);
      changed += LogLine(f);
    }
    s.WriteFile("ship.shp", changed);
  });
  s.At(t + 1).Type("b");
  s.At(t + 1.5).Check([&] {
    EXPECT_EQ(s.Text(21, 46, 6), " 1028 ");
    EXPECT_EQ(s.Text(10, 36, 21), "Renamed Trading 1028 ");
  });
  s.At(t + 2).Type("q");
  EXPECT_TRUE(s.RunRoutine(ViewFromMenu));
  EXPECT_FALSE(s.jumped);
}

// Counts the program's looks at the keyboard until the viewer's form is drawn, and presses F9 at
// the third of them; Q at the viewer's first key.
class CountWatcher : public Terminal {
 public:
  void Show(const parvelt::Screen&) override {}
  void Bell() override {}
  std::vector<Key> Wait(int64_t deadlineMs) override {
    if (deadlineMs < 0) return {CharKey('q')};
    std::string row22;
    for (int col = 22; col <= 45; ++col)
      row22 += static_cast<char>(app->con.screen().At(22, col).ch);
    if (row22 != "Total Number of Records ") {
      ++looks;
      if (looks == 3) return {F(9)};
    } else if (numberingAtForm < 0) {
      numberingAtForm = app->PackageNumbering ? 1 : 0;
    }
    return {};
  }
  App* app = nullptr;
  int looks = 0;
  int numberingAtForm = -1;
};

// During a long count the program still looks at the keyboard, every few milliseconds rather than
// once a record: an F9 pressed then is served before the count ends.
TEST(ViewLog, ALongCountServesF9WithoutAStepARecord) {
  Session s;
  constexpr int kRecords = 100000;
  s.WriteFile("ship.shp", NumberedLog(kRecords));
  BusyClock clock;
  CountWatcher terminal;
  App app(clock, terminal, s.dir, s.Path("printer.prn"));
  terminal.app = &app;
  PrepareState(app);
  ASSERT_TRUE(app.PackageNumbering);
  ViewFromMenu(app);
  EXPECT_EQ(terminal.numberingAtForm, 0) << "F9 was not served during the count";
  EXPECT_GE(terminal.looks, 3);
  EXPECT_LT(terminal.looks, kRecords / 100);
}

}  // namespace
}  // namespace parvelt::test
