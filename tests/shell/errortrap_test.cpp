#include "shell/errortrap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "files/record_line.h"
#include "menu/menu.h"
#include "shell/channels.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

enum class Outcome { kReturned, kEnter, kRedraw };

// Runs the routine and tells how it ended: returned, or left for one of the menu entries.
Outcome RunAndCatch(Session& s, const std::function<void(App&)>& routine, double extra = 5) {
  Outcome outcome = Outcome::kReturned;
  EXPECT_TRUE(s.RunRoutine(
      [&](App& app) {
        try {
          routine(app);
        } catch (const MenuJump& jump) {
          outcome = jump.entry == MenuEntry::kEnter ? Outcome::kEnter : Outcome::kRedraw;
        }
      },
      extra));
  return outcome;
}

struct Shown {
  int row;
  int col;
  std::string text;
};

struct TrapCase {
  int code;
  std::string context;
  int resume;
  Outcome outcome;
  std::string newContext;
  // Rows that show a status message with selector 2 expect 0 here; the other rows expect the
  // selector unchanged.
  int newResume;
  bool waitsForKey;                  // a key is scripted at 0.5 s and must be taken
  std::optional<Shown> duringPause;  // a status message visible at 1 s, blanked after 3 s
  std::vector<Shown> after;          // texts on the screen once the trap has finished
};

// The longest status message has 23 characters, so 25 blanks from column 32 also cover the cells
// just behind it.
const std::string kBlanks25(25, ' ');

const TrapCase kTrapCases[] = {
    {53, "FromData", 1, Outcome::kReturned, "FromData", 1, false, {}, {{25, 32, kBlanks25}}},
    {53, "FromData", 2, Outcome::kReturned, "FromData", 2, false, {}, {}},
    {53, "LMView", 2, Outcome::kRedraw, "LMView", 2, false, {}, {{22, 5, "NO LOG FILE EXISTS"}}},
    {53, "LMView", 1, Outcome::kRedraw, "LMView", 1, false, {}, {{22, 5, "NO LOG FILE EXISTS"}}},
    {53,
     "LMRename",
     1,
     Outcome::kReturned,
     "LMRename",
     1,
     false,
     {},
     {{22, 32, "No Log File Exists"}, {11, 28, std::string(20, ' ')}, {10, 20, "The Log file"}}},
    {53,
     "",
     1,
     Outcome::kEnter,
     "",
     1,
     false,
     Shown{25, 32, "File not Found"},
     {{25, 32, kBlanks25}}},
    {53, "", 2, Outcome::kReturned, "", 0, false, Shown{25, 32, "File not Found"}, {}},
    {53, "", 0, Outcome::kReturned, "", 0, false, Shown{25, 32, "File not Found"}, {}},
    {52,
     "FromData",
     2,
     Outcome::kReturned,
     "FromData",
     0,
     false,
     Shown{25, 32, "Bad File Name or Number"},
     {{25, 32, kBlanks25}}},
    {52,
     "LMView",
     1,
     Outcome::kEnter,
     "LMView",
     1,
     false,
     Shown{25, 32, "Bad File Name or Number"},
     {}},
    {52, "", 0, Outcome::kReturned, "", 0, false, Shown{25, 32, "Bad File Name or Number"}, {}},
    {50, "LMView", 2, Outcome::kReturned, "LMView", 0, false, Shown{25, 32, "File not Found"}, {}},
    {50, "FromData", 1, Outcome::kEnter, "FromData", 1, false, Shown{25, 32, "File not Found"}, {}},
    {50, "", 0, Outcome::kReturned, "", 0, false, Shown{25, 32, "File not Found"}, {}},
    {61,
     "LMView",
     1,
     Outcome::kReturned,
     "LMView",
     1,
     true,
     {},
     {{1, 1, "Error  61  has occured"}, {11, 35, "            "}}},
    {58,
     "LMRename",
     2,
     Outcome::kReturned,
     "LMRename",
     2,
     true,
     {},
     {{1, 1, "Error  58  has occured"}}},
    {62,
     "FromData",
     2,
     Outcome::kReturned,
     "FromData",
     2,
     true,
     {},
     {{1, 1, "Error  62  has occured"}}},
    {24, "", 1, Outcome::kReturned, "", 1, true, {}, {{1, 1, "Error  24  has occured"}}},
};

class TrapTable : public ::testing::TestWithParam<TrapCase> {};

TEST_P(TrapTable, ShowsAndGoesOnAsTheCodeTagAndSelectorSay) {
  const TrapCase& c = GetParam();
  Session s;
  if (c.waitsForKey) s.At(0.5).Type("k");
  if (c.duringPause) {
    // One second lies inside the three-second pause, so the message must still be up.
    s.At(1).Check([&] {
      EXPECT_EQ(s.Text(c.duringPause->row, c.duringPause->col,
                       static_cast<int>(c.duringPause->text.size())),
                c.duringPause->text);
    });
  }
  const Outcome outcome = RunAndCatch(s, [&](App& app) {
    // What an archive has left on the screen before its rename was tried.
    Locate(app, 10, 20);
    WriteText(app, "The Log file will be saved as 12-23-26.shp");
    Locate(app, 11, 35);
    // These words fill columns 35 to 46. The LMRename row expects 20 blanks from column 28 and the
    // code 61 row 12 blanks from column 35, so both fail if the words survive.
    WriteLine(app, "File renamed");
    SetColors(app, 6, 0);
    app.ErrorContext = c.context;
    app.ResumePoint = c.resume;
    ErrorTrap(app, c.code);
  });
  EXPECT_EQ(outcome, c.outcome);
  EXPECT_EQ(s.app.ErrorContext, c.newContext);
  EXPECT_EQ(s.app.ResumePoint, c.newResume);
  for (const Shown& shown : c.after) {
    EXPECT_EQ(s.Text(shown.row, shown.col, static_cast<int>(shown.text.size())), shown.text)
        << "row " << shown.row;
  }
  if (c.duringPause) {
    EXPECT_EQ(s.Text(25, 32, 25), kBlanks25);
    // No key is scripted in these rows, so the pause runs its full length and nothing else may
    // take time.
    EXPECT_EQ(s.Now(), 3.0);
  }
  if (c.waitsForKey) {
    // A key still queued would mean the report did not wait for it.
    EXPECT_TRUE(s.app.keys.empty());
  }
}

// A failing row names itself by what it is about, not by a dump of its bytes.
void PrintTo(const TrapCase& c, std::ostream* os) {
  *os << "code " << c.code << " in \"" << c.context << "\", resume " << c.resume;
}

INSTANTIATE_TEST_SUITE_P(ErrorTrap, TrapTable, ::testing::ValuesIn(kTrapCases));

TEST(ErrorTrap, SkipsSilentlyUnderFromData) {
  Session s;
  std::string before;
  RunAndCatch(s, [&](App& app) {
    Locate(app, 5, 5);
    WriteText(app, "something");
    before = s.Screen();
    app.ErrorContext = "FromData";
    app.ResumePoint = 1;
    ErrorTrap(app, kFileNotFound);
  });
  // An equal screen and an unmoved clock together rule out a message that was shown and blanked
  // again.
  EXPECT_EQ(s.Screen(), before);
  EXPECT_EQ(s.Now(), 0.0);
}

TEST(ErrorTrap, StatusMessagesAndMissingLogRenameUseTheirColours) {
  Session s;
  s.At(1).Check([&] { EXPECT_EQ(s.CellAt(25, 32), (Cell{'B', 14, 1})); });
  RunAndCatch(s, [&](App& app) {
    SetColors(app, 14, 1);
    // Selector 0 makes the trap return after the status message, so the second call below is
    // reached.
    app.ResumePoint = 0;
    ErrorTrap(app, kChannelNotOpen);
    app.ErrorContext = "LMRename";
    ErrorTrap(app, kFileNotFound);
  });
  // Column 56 is the last of the 25 blanks from column 32; blanking keeps the caller's colours, as
  // the message did.
  EXPECT_EQ(s.CellAt(25, 56), (Cell{' ', 14, 1}));
  EXPECT_EQ(s.CellAt(22, 32), (Cell{'N', 4, 0}));
  // Column 47 is the last of the 20 blanks from column 28. This branch paints in 4 on 0 and leaves
  // 2 on 0 behind, not the caller's colours.
  EXPECT_EQ(s.CellAt(11, 47), (Cell{' ', 4, 0}));
  EXPECT_EQ(s.app.con.Foreground(), 2);
  EXPECT_EQ(s.app.con.Background(), 0);
}

// The first text fits behind the cursor only from columns 1 to 12; the second never fits behind it.
TEST(ErrorTrap, PrinterNotFoundFollowsTheFittingRule) {
  const std::string first = "Printer Not Found, Check if printer is on & that cables are connected";
  const std::string second = "Hit any key to continue ....";
  for (int col : {1, 12, 13, 40}) {
    Session s;
    s.At(0.5).Type("k");
    Outcome outcome = RunAndCatch(s, [&](App& app) {
      SetColors(app, 3, 0);
      Locate(app, 10, col);
      ErrorTrap(app, kPathNotFound);
    });
    EXPECT_EQ(outcome, Outcome::kReturned);
    const int firstRow = col <= 12 ? 10 : 11;
    const int firstCol = col <= 12 ? col : 1;
    EXPECT_EQ(s.Text(firstRow, firstCol, 69), first) << "column " << col;
    EXPECT_EQ(s.Text(firstRow + 1, 1, 28), second) << "column " << col;
    EXPECT_EQ(s.CellAt(firstRow + 1, 1).fg, 3);
    EXPECT_EQ(s.app.con.CursorRow(), firstRow + 2);
    EXPECT_EQ(s.app.con.CursorCol(), 1);
    EXPECT_TRUE(s.app.keys.empty());
  }
}

TEST(ErrorTrap, KeyDuringThePauseEndsItAndIsLeftForTheNextRead) {
  Session s;
  s.At(1).Type("x");
  RunAndCatch(s, [&](App& app) {
    app.ResumePoint = 0;
    ErrorTrap(app, kFileNotFound);
  });
  EXPECT_EQ(s.Now(), 1.0);
  const std::vector<Key> left = s.TakeLeftKeys();
  ASSERT_EQ(left.size(), 1U);
  EXPECT_EQ(left.front().code, 'x');
}

TEST(ErrorTrap, DoesNothingBeforeItIsArmed) {
  Session s;
  RunAndCatch(s, [&](App& app) {
    app.errorTrapArmed = false;
    Locate(app, 3, 3);
    WriteText(app, "kept");
    // An armed trap would answer a full disk with the numbered report and wait for a key.
    ErrorTrap(app, kDiskFull);
  });
  EXPECT_EQ(s.Text(3, 3, 4), "kept");
}

// The tag outlives its routine: a missing log on deletion is judged by whatever was tagged last.
TEST(ErrorTrap, MissingFileIsJudgedByTheTagLeftBehind) {
  struct TagCase {
    std::string tag;
    Outcome outcome;
    std::string row22;
  };
  const TagCase cases[] = {
      {"FromData", Outcome::kReturned, std::string(20, ' ')},
      {"LMView", Outcome::kRedraw, "    NO LOG FILE EXISTS"},
      {"LMRename", Outcome::kReturned, std::string(31, ' ') + "No Log File Exists"},
  };
  for (const TagCase& c : cases) {
    Session s;
    Outcome outcome = RunAndCatch(s, [&](App& app) {
      app.ErrorContext = c.tag;
      app.ResumePoint = 1;
      KillFile(app, "ship.shp");
    });
    EXPECT_EQ(outcome, c.outcome) << c.tag;
    EXPECT_EQ(s.Row(22).substr(0, c.row22.size()), c.row22) << c.tag;
  }
}

TEST(ErrorTrap, StartUpWithoutReturnAddressFileShowsBadFileNameBriefly) {
  Session s;
  s.At(2).Check([&] {
    EXPECT_EQ(s.Text(25, 32, 23), "Bad File Name or Number");
    // The selector is still 2 while the message is up; the check at 4.5 s finds it at 0, once the
    // message is gone.
    EXPECT_EQ(s.app.ResumePoint, 2);
    EXPECT_EQ(s.Text(24, 22, 34), "Use 5 X 3 inch tractor fed labels.");
  });
  s.At(4.5).Check([&] {
    EXPECT_EQ(s.Text(25, 32, 25), kBlanks25);
    EXPECT_EQ(s.app.ResumePoint, 0);
    EXPECT_EQ(s.app.ErrorContext, "FromData");
  });
  s.At(8.5).Check([&] { EXPECT_EQ(s.Text(4, 22, 12), "Sample label"); });
  s.At(9).Type("q");
  EXPECT_EQ(s.Run(), 0);
  EXPECT_FALSE(s.Exists("from.shp"));
}

// RedrawMainMenu does not reset the selector: with 2 left over, a bad channel in a main-menu
// command goes on after the failed step instead of leaving for the menu.
TEST(ErrorTrap, SelectorLeftAtTwoLetsAMenuCommandGoOn) {
  Session s;
  // With the return address present, start-up does not run into the missing-file case of the test
  // above.
  s.WriteFile("from.shp", "\"a\",\"b\",\"c\",\"d\",\"e\",\"\"\r\n");
  ASSERT_EQ(mkdir(s.Path("ship.shp").c_str(), 0755), 0);  // the log cannot be opened
  // The selector is planted by hand, then a key that matches no command forces a redraw; the next
  // check shows that 2 survived it.
  s.At(6).Check([&] { s.app.ResumePoint = 2; }).Type("x");
  s.At(7).Check([&] { EXPECT_EQ(s.app.ResumePoint, 2); }).Type("s0\r");
  s.At(8).Check([&] { EXPECT_EQ(s.Row(1).substr(0, 22), "Error  75  has occured"); }).Type("k");
  // Going on after the failed open means the log is used without an open channel, which raises
  // this second error.
  s.At(9).Check([&] { EXPECT_EQ(s.Text(25, 32, 23), "Bad File Name or Number"); });
  // The second message came up after the key at 8 s and lasts three seconds, so by now it is over
  // and the selector is used up.
  s.At(12).Check([&] {
    EXPECT_EQ(s.app.ResumePoint, 0);
    EXPECT_EQ(s.Text(4, 22, 12), "Sample label");
  });
  s.At(13).Type("q");
  EXPECT_EQ(s.Run(), 0);
}

TEST(ErrorTrap, DiskFullOnTheLogAppendIsTheGeneralReport) {
  Session s;
  ASSERT_EQ(symlink("/dev/full", s.Path("ship.shp").c_str()), 0);
  s.At(1).Check([&] { EXPECT_EQ(s.Row(1).substr(0, 22), "Error  61  has occured"); }).Type("k");
  Outcome outcome = RunAndCatch(s, [&](App& app) {
    app.ResumePoint = 1;
    AppendChannel log;
    OpenAppend(app, log, "ship.shp", [](std::string_view) { return false; });
    WriteRecord(app, log, RecordLine({"a", "b"}));
    CloseOutput(app, log);
    WriteText(app, "went on");
  });
  EXPECT_EQ(outcome, Outcome::kReturned);
  EXPECT_EQ(s.Text(2, 1, 7), "went on");
  EXPECT_TRUE(s.app.keys.empty());
}

}  // namespace
}  // namespace parvelt::test
