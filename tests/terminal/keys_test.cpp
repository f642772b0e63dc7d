// Keys as real terminals send them, through the real program in tmux at 80 x 25: Alt with keys
// that are not letters, the keypad in application mode, a byte that is no character, UTF-8 letters
// under the C locale, modified function keys, vt100's F9, keys with ESCDELAY=0, Escape twice, and
// keys typed while the window is too small (Ctrl-C then ends the program), also when LINES and
// COLUMNS say otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "support/tmux.h"

namespace parvelt::test {
namespace {

constexpr std::string_view kCompanyPrompt = "    \xE2\x95\x91    Enter Company Name  : ";

class TmuxKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
  void StartAtMenu(const TmuxOptions& options = {}) {
    ASSERT_TRUE(tmux.Start(options));
    ASSERT_TRUE(tmux.ReachMenu()) << tmux.Screen();
  }
  bool Numbering(std::string_view state) const {
    return tmux.WaitFor([&] {
      return tmux.Row(25).find("Package Numbering is " + std::string(state)) != std::string::npos;
    });
  }
  // Raw bytes, as a terminal would send them, in hexadecimal.
  void Bytes(std::initializer_list<std::string_view> hex) const {
    std::vector<std::string> args{"send-keys", "-H"};
    for (std::string_view byte : hex) args.emplace_back(byte);
    tmux.Tmux(args);
  }
  bool Ended() const { return tmux.Screen().find("EXIT=") != std::string::npos; }
  TmuxProgram tmux;
};

// Each is one extended key: the menu redraws and goes on; the F9 behind them proves it read them.
TEST_F(TmuxKeys, AltWithKeysThatAreNotLettersLeaveTheMenuRunning) {
  StartAtMenu();
  tmux.Keys({"M-1", "M-Space", "M-/", "M-Enter", "M-Tab", "M-BSpace", "M-[", "F9"});
  ASSERT_TRUE(Numbering("OFF")) << tmux.Screen();
  Bytes({"1b", "1b", "5b", "41"});                                                        // Alt-Up
  Bytes({"1b", "5b", "32", "35", "7e"});                                                  // F13
  Bytes({"1b", "5b", "32", "30", "30", "7e", "61", "1b", "5b", "32", "30", "31", "7e"});  // paste
  tmux.Keys({"F9"});
  ASSERT_TRUE(Numbering("ON")) << tmux.Screen();
  EXPECT_FALSE(Ended()) << tmux.Screen();
  EXPECT_TRUE(tmux.MenuShown()) << tmux.Screen();
  tmux.Keys({"Escape"});  // alone, Escape still quits
  EXPECT_EQ(tmux.WaitForExit(), 0) << tmux.Screen();
}

// LANG=C over ssh or in a container, on a terminal that sends UTF-8: the two bytes of é are one
// letter, folded to e as a field types it, not a Latin-1 capital A tilde and a sign.
TEST_F(TmuxKeys, Utf8LettersUnderTheCLocaleTypeTheirLetter) {
  StartAtMenu({.locale = "C"});
  tmux.Keys({"l"});
  ASSERT_TRUE(tmux.WaitForText("Enter Company Name  : ")) << tmux.Screen();
  tmux.Type("Montr");
  Bytes({"c3", "a9"});  // é
  tmux.Type("al ");
  Bytes({"c3", "87"});  // Ç
  tmux.Type("a");
  ASSERT_TRUE(tmux.WaitForText("Enter Company Name  : Montreal Ca")) << tmux.Screen();
  tmux.Keys({"F3"});
  ASSERT_TRUE(tmux.WaitForText("Company Address     : ")) << tmux.Screen();
}

TEST_F(TmuxKeys, KeypadTypesTheLabelCount) {
  StartAtMenu();
  EXPECT_EQ(tmux.Display("#{keypad_flag}"), "1");  // application mode, so the keypad is told apart
  tmux.Keys({"s"});
  ASSERT_TRUE(tmux.WaitForRow(22, "                        How Many Labels? ")) << tmux.Screen();
  tmux.Keys({"KP1", "KP2"});
  ASSERT_TRUE(tmux.WaitForRow(22, "                        How Many Labels? 12")) << tmux.Screen();
  tmux.Keys({"KPEnter"});
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
  const std::string log = tmux.dir().Read("ship.shp");
  EXPECT_NE(log.find(",\"12\",\""), std::string::npos) << log;
  tmux.Keys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0) << tmux.Screen();
  EXPECT_EQ(tmux.Display("#{keypad_flag}"), "0");
}

// A lone Latin-1 byte and a character code page 437 lacks are refused (a beep each); the keys
// behind them work at once.
TEST_F(TmuxKeys, BytesThatAreNoCharacterAreFollowedByWorkingKeys) {
  StartAtMenu();
  tmux.Keys({"l"});
  ASSERT_TRUE(tmux.WaitForRow(7, kCompanyPrompt)) << tmux.Screen();
  Bytes({"e9"});
  tmux.Type("Ac");
  Bytes({"e2", "82", "ac"});  // the euro sign
  tmux.Type("me");
  ASSERT_TRUE(tmux.WaitForRow(7, std::string(kCompanyPrompt) + "Acme\xE2\x96\x91"))
      << tmux.Screen();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("Company Address     : ")) << tmux.Screen();
}

// Shift-F1 and Ctrl-Up are extended keys like F1: a beep in a field, nothing typed.
TEST_F(TmuxKeys, ModifiedKeysTypeNothingIntoAField) {
  StartAtMenu();
  tmux.Keys({"l"});
  ASSERT_TRUE(tmux.WaitForRow(7, kCompanyPrompt)) << tmux.Screen();
  tmux.Keys({"S-F1", "C-Up", "M-F3", "C-Home", "S-Left", "M-F12"});
  tmux.Type("x");
  ASSERT_TRUE(tmux.WaitForRow(7, std::string(kCompanyPrompt) + "x\xE2\x96\x91")) << tmux.Screen();
  EXPECT_EQ(tmux.Row(7).find('['), std::string::npos) << tmux.Row(7);
  tmux.Keys({"C-j"});  // Ctrl-J does not end the field
  tmux.Type("y");
  ASSERT_TRUE(tmux.WaitForRow(7, std::string(kCompanyPrompt) + "xy\xE2\x96\x91")) << tmux.Screen();
}

// vt100's terminfo has no F9; the xterm sequence is read all the same.
TEST_F(TmuxKeys, Vt100F9SwitchesNumbering) {
  StartAtMenu({.term = "vt100"});
  tmux.Keys({"F9"});
  ASSERT_TRUE(Numbering("OFF")) << tmux.Screen();
  EXPECT_FALSE(Ended()) << tmux.Screen();
  tmux.Keys({"F6"});
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
  EXPECT_FALSE(Ended()) << tmux.Screen();
}

constexpr std::string_view kNotice80x24 =
    "Parvelt needs an 80 x 25 window; this one is 80 x 24; Ctrl-C ends Parvelt";

// Keys typed while the notice hides the screen are thrown away: Ctrl-A K would delete the log,
// and Q, Escape, Ctrl-\ and Ctrl-D would end the program.
TEST_F(TmuxKeys, KeysAtTheSizeNoticeReachNothing) {
  const std::string log =
      "\"12-22-2026\",\"09:00:00\",\"1\",\"A\",\"B\",\"C\",\"D\",\"E\",\"F\"\r\n";
  tmux.dir().Write("ship.shp", log);
  ASSERT_TRUE(tmux.Start({.height = 24}));
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.Row(1) == kNotice80x24; })) << tmux.Screen();
  // The start-up pause takes 5 s; the keys come after it, when the menu would have them.
  std::this_thread::sleep_for(std::chrono::seconds(6));
  tmux.Keys({"q", "Escape", "C-\\", "C-d", "x", "C-a"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux.Keys({"k"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("Shipping Log Maintance"), std::string::npos) << tmux.Screen();
  EXPECT_EQ(tmux.dir().Read("ship.shp"), log);
  tmux.Keys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0) << tmux.Screen();
}

// After the program has ended: its status shows and the terminal's normal screen and keypad mode
// are back.
void ExpectRestoredAfterExit(const TmuxProgram& tmux, int status) {
  EXPECT_EQ(tmux.WaitForExit(), status) << tmux.Screen();
  EXPECT_EQ(tmux.Display("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.Display("#{keypad_flag}"), "0");
  EXPECT_EQ(tmux.Screen().find("Parvelt needs"), std::string::npos) << tmux.Screen();
}

// Ctrl-C is a key while the screen shows (nothing at the menu); at the notice, in a window that
// may not grow, it is the way out, as SIGINT is.
TEST_F(TmuxKeys, CtrlCAtTheSizeNoticeEndsWithTheTerminalRestored) {
  StartAtMenu();
  tmux.Keys({"C-c", "F9"});
  ASSERT_TRUE(Numbering("OFF")) << tmux.Screen();
  EXPECT_FALSE(Ended()) << tmux.Screen();
  tmux.Resize(80, 24);
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.Row(1) == kNotice80x24; })) << tmux.Screen();
  tmux.Keys({"C-c"});
  ExpectRestoredAfterExit(tmux, 130);
}

// The window's size comes from the terminal, whatever LINES and COLUMNS say (eval $(resize) leaves
// them behind): the notice in 24 rows, the menu in 25, and the same after a resize.
TEST_F(TmuxKeys, LinesAndColumnsInTheEnvironmentDoNotHideTheWindowSize) {
  {
    TmuxProgram program;
    ASSERT_TRUE(program.Start({.height = 24, .prefix = "LINES=25 COLUMNS=80"}));
    ASSERT_TRUE(program.WaitFor([&] { return program.Row(1) == kNotice80x24; }))
        << program.Screen();
    program.Resize(80, 25);
    ASSERT_TRUE(program.ReachMenu()) << program.Screen();
    program.Resize(80, 24);
    ASSERT_TRUE(program.WaitFor([&] { return program.Row(1) == kNotice80x24; }))
        << program.Screen();
    program.Keys({"C-c"});
    EXPECT_EQ(program.WaitForExit(), 130) << program.Screen();
  }
  ASSERT_TRUE(tmux.Start({.prefix = "LINES=24 COLUMNS=60"}));
  ASSERT_TRUE(tmux.ReachMenu()) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("Parvelt needs"), std::string::npos) << tmux.Screen();
  tmux.Keys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0) << tmux.Screen();
}

// With no escape delay at all, a key whose bytes come in one write is still that key: cursor up
// does not quit the menu, F1 and F10 type nothing into a field; Escape alone still quits at once.
TEST_F(TmuxKeys, NoEscapeDelayKeepsKeysWhole) {
  StartAtMenu({.prefix = "ESCDELAY=0"});
  Bytes({"1b", "5b", "41"});  // cursor up, normal mode
  Bytes({"1b", "4f", "41"});  // and application mode
  tmux.Keys({"Up", "F9"});
  ASSERT_TRUE(Numbering("OFF")) << tmux.Screen();
  EXPECT_FALSE(Ended()) << tmux.Screen();
  tmux.Keys({"l"});
  ASSERT_TRUE(tmux.WaitForRow(7, kCompanyPrompt)) << tmux.Screen();
  Bytes({"1b", "4f", "50"});              // F1
  Bytes({"1b", "5b", "32", "31", "7e"});  // F10
  tmux.Keys({"F1", "F10"});
  tmux.Type("x");
  ASSERT_TRUE(tmux.WaitForRow(7, std::string(kCompanyPrompt) + "x\xE2\x96\x91")) << tmux.Screen();
  tmux.Keys({"BSpace", "F3"});  // gives up the label
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
  tmux.Keys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0) << tmux.Screen();
}

// Escape twice, quickly or in one write, is two keys: the log menu goes back, the main menu quits.
TEST_F(TmuxKeys, EscapeTwiceAtTheLogMenuQuitsFromTheMainMenu) {
  for (const bool oneWrite : {false, true}) {
    SCOPED_TRACE(oneWrite ? "in one write" : "60 ms apart");
    TmuxProgram program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.ReachMenu()) << program.Screen();
    program.Keys({"C-a"});
    ASSERT_TRUE(program.WaitForText("Shipping Log Maintance")) << program.Screen();
    if (oneWrite) {
      program.Tmux({"send-keys", "-H", "1b", "1b"});
    } else {
      program.Keys({"Escape"});
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      program.Keys({"Escape"});
    }
    EXPECT_EQ(program.WaitForExit(), 0) << program.Screen();
  }
}

}  // namespace
}  // namespace parvelt::test
