// The real program on a real terminal, in a tmux server of its own (see support/tmux.h): the menu's
// colours on 256- and 8-colour terminals, keys and F9, the signals that end it, a window too small
// for it, and frames drawn without a UTF-8 locale.
#include "support/tmux.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace parvelt::test {
namespace {

constexpr std::string_view kMenuTitle = "Shipping Label Main Menu";

bool Shows(const TmuxProgram& tmux, std::string_view text) {
  return tmux.Screen().find(text) != std::string::npos;
}

// After the program has ended: its status is on screen and the normal screen is back.
void ExpectEndedWith(const TmuxProgram& tmux, int status) {
  EXPECT_EQ(tmux.WaitForExit(), status) << tmux.Screen();
  EXPECT_EQ(tmux.Display("#{alternate_on}"), "0");
  EXPECT_FALSE(Shows(tmux, kMenuTitle)) << tmux.Screen();
}

class Tmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
  TmuxProgram tmux;
};

struct ColourCase {
  int row, col;
  const char* glyph;  // nullptr: any
  int fg, bg;
  bool bold;
};

void ExpectColours(const TmuxProgram& tmux, const std::vector<ColourCase>& cases) {
  const auto rows = tmux.Styled();
  for (const ColourCase& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + " col " + std::to_string(c.col));
    ASSERT_LT(size_t(c.row - 1), rows.size());
    ASSERT_LT(size_t(c.col - 1), rows[c.row - 1].size());
    const StyledCell& cell = rows[c.row - 1][c.col - 1];
    if (c.glyph != nullptr) {
      EXPECT_EQ(cell.glyph, c.glyph);
    }
    EXPECT_EQ(cell.fg, c.fg);
    EXPECT_EQ(cell.bg, c.bg);
    EXPECT_EQ(cell.bold, c.bold);
  }
}

TEST_F(Tmux, MenuInColoursThenF9AltLetterAndQuit) {
  ASSERT_TRUE(tmux.Start({}));
  ASSERT_TRUE(tmux.ReachMenu()) << tmux.Screen();
  // Bright colours are the terminal's colours 8-15; backgrounds are explicit black, not default.
  ExpectColours(tmux, {
                          {3, 19, "\u2554", 2, 0, false},  // frame, green
                          {4, 19, "\u2551", 2, 0, false},
                          {4, 22, "S", 14, 0, false},      // command letter, light cyan
                          {4, 23, "a", 6, 0, false},       // rest of the word, cyan
                          {25, 42, nullptr, 3, 0, false},  // clock, brown
                          {25, 55, "P", 9, 0, false},      // status, light red
                      });
  tmux.Keys({"F9"});
  ASSERT_TRUE(tmux.WaitFor([&] {
    return tmux.Row(25).find("Package Numbering is OFF") != std::string::npos;
  })) << tmux.Screen();
  // Alt+Q is an extended key, not Q: the menu stays and the next F9 is still served.
  tmux.Keys({"M-q"});
  tmux.Keys({"F9"});
  ASSERT_TRUE(tmux.WaitFor([&] {
    return tmux.Row(25).find("Package Numbering is ON") != std::string::npos;
  })) << tmux.Screen();
  EXPECT_FALSE(Shows(tmux, "EXIT="));
  tmux.Keys({"q"});
  ExpectEndedWith(tmux, 0);
}

TEST_F(Tmux, EightColourTerminalGetsBrightAsBold) {
  ASSERT_TRUE(tmux.Start({.term = "xterm"}));
  ASSERT_TRUE(tmux.ReachMenu()) << tmux.Screen();
  ExpectColours(tmux, {
                          {3, 19, "\u2554", 2, 0, false},
                          {4, 22, "S", 6, 0, true},
                          {4, 23, "a", 6, 0, false},
                          {25, 55, "P", 1, 0, true},
                      });
}

struct SignalCase {
  const char* name;
  int signal;
  const char* keys;     // typed at the menu before the signal
  const char* waitFor;  // shown once the program waits where the signal should find it
};

class TmuxSignal : public Tmux, public ::testing::WithParamInterface<SignalCase> {};

// The menu waits with a deadline; the built-in pause command waits for a key with none.
INSTANTIATE_TEST_SUITE_P(
    Signals, TmuxSignal,
    ::testing::Values(SignalCase{"TermAtMenu", SIGTERM, "", "Package Numbering is ON"},
                      SignalCase{"HupInKeyRead", SIGHUP, "c", "Press any key to continue"},
                      SignalCase{"QuitAtMenu", SIGQUIT, "", "Package Numbering is ON"},
                      SignalCase{"IntAtMenu", SIGINT, "", "Package Numbering is ON"},
                      SignalCase{"IntInKeyRead", SIGINT, "c", "Press any key to continue"},
                      SignalCase{"Usr1AtMenu", SIGUSR1, "", "Package Numbering is ON"},
                      SignalCase{"AlrmInKeyRead", SIGALRM, "c", "Press any key to continue"}),
    [](const ::testing::TestParamInfo<SignalCase>& test) { return test.param.name; });

TEST_P(TmuxSignal, RestoresTheTerminalAndExitsWith128PlusTheSignal) {
  ASSERT_TRUE(tmux.Start({}));
  ASSERT_TRUE(tmux.ReachMenu()) << tmux.Screen();
  if (*GetParam().keys) tmux.Keys({GetParam().keys});
  ASSERT_TRUE(tmux.WaitForText(GetParam().waitFor)) << tmux.Screen();
  const pid_t pid = tmux.ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, GetParam().signal), 0);
  ExpectEndedWith(tmux, 128 + GetParam().signal);
}

TEST_F(Tmux, SmallWindowShowsNoticeUntilResized) {
  ASSERT_TRUE(tmux.Start({.height = 24}));
  ASSERT_TRUE(tmux.WaitFor([&] {
    return tmux.Row(1) ==
           "Parvelt needs an 80 x 25 window; this one is 80 x 24; Ctrl-C ends Parvelt";
  })) << tmux.Screen();
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.ReachMenu()) << tmux.Screen();
  tmux.Resize(60, 25);
  ASSERT_TRUE(tmux.WaitFor([&] {
    return tmux.Row(1) == "Parvelt needs an 80 x 25 window; this one is 60 x 25;" &&
           tmux.Row(2) == "Ctrl-C ends Parvelt";
  })) << tmux.Screen();
  EXPECT_FALSE(Shows(tmux, kMenuTitle));
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
  tmux.Keys({"Escape"});
  ExpectEndedWith(tmux, 0);
}

// tmux reports line-drawing cells by their VT100 letters (l q k x m j) after a shift-out code.
TEST_F(Tmux, AsciiLocaleDrawsFrameWithLineDrawingSet) {
  ASSERT_TRUE(tmux.Start({.locale = "C"}));
  ASSERT_TRUE(tmux.ReachMenu()) << tmux.Screen();
  EXPECT_EQ(tmux.Row(3), std::string(18, ' ') + "lqqqqqqq Shipping Label Main Menu qqqqqqqqk");
  EXPECT_EQ(tmux.Row(4).substr(18, 3), "x  ");
  EXPECT_EQ(tmux.Row(14), std::string(18, ' ') + "m" + std::string(41, 'q') + "j");
  EXPECT_NE(tmux.Tmux({"capture-pane", "-e", "-p"}).out.find("\x0elqqqqqqq"), std::string::npos);
  const std::string screen = tmux.Screen();
  EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](char ch) { return ch > 0; })) << screen;
}

}  // namespace
}  // namespace parvelt::test
