// Faults of the machine around the program, met by the real binary in tmux: a printer that takes
// nothing, a folder it may not write, a terminal that hangs up or a signal that ends it, and log
// fields made of terminal control sequences. The program reports what fails and goes on, ends
// cleanly when told to, and never lets data reach the terminal as controls.
// (The small window, the ASCII locale and the exit status of each signal are proven by the
// terminal's own tests in tests/e2e/.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "log/log_fixtures.h"
#include "support/tmux.h"

namespace parvelt::test {
namespace {

namespace fs = std::filesystem;

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
  bool MenuBack() const {
    return tmux.WaitFor([&] { return tmux.MenuShown(); });
  }
  TmuxProgram tmux;
};

// Whether the process has ended (gone, or a zombie nobody has reaped yet).
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// The names in the data folder (the tmux files are kept elsewhere).
std::vector<std::string> DataFiles(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(Faults, PrinterThatTakesNothingIsReportedPerLineAndTheRunIsLogged) {
  TmuxOptions options;
  options.printer = "/dev/full";
  ASSERT_TRUE(tmux.Start(options));
  ASSERT_TRUE(tmux.ReachMenu()) << tmux.Screen();
  tmux.Keys({"s"});
  ASSERT_TRUE(tmux.WaitForText("How Many Labels?")) << tmux.Screen();
  tmux.Keys({"1", "Enter"});
  ASSERT_TRUE(tmux.WaitForRow(1, "Error  27  has occured")) << tmux.Screen();
  // One report for each of the label's 18 lines, each waiting for its key: after 17 keys the
  // last report still waits, and its key brings the menu back.
  for (int line = 1; line < 18; ++line) tmux.Keys({"x"});
  EXPECT_FALSE(tmux.WaitFor([&] { return tmux.MenuShown(); }, std::chrono::milliseconds(700)));
  EXPECT_EQ(tmux.Row(1), "Error  27  has occured");
  tmux.Keys({"x"});
  ASSERT_TRUE(MenuBack()) << tmux.Screen();
  const std::string log = tmux.dir().Read("ship.shp");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  EXPECT_NE(log.find("\",\"1\",\"1234567890123456789012345678901234567890\""), std::string::npos);
  tmux.Keys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// A printer file on a disk that fills up mid-run (a tmpfs of one page, mounted for the program
// alone in a mount namespace of its own): disk full, 61, and not out of paper; reported once, as
// nothing frees the disk while the job runs, and the run is logged.
TEST_F(Faults, AFullDiskUnderAPrinterFileIsReportedOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount a small tmpfs for the printer file";
  if (access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "no unshare for a mount namespace";
  TempDir disk;
  TmuxOptions options;
  options.printer = disk.Path("labels.prn");
  options.prefix =
      "/usr/bin/unshare --mount --propagation private /bin/sh -c 'mount -t tmpfs -o "
      "size=4k tmpfs " +
      disk.path() + " && exec \"$0\"'";
  ASSERT_TRUE(tmux.Start(options));
  ASSERT_TRUE(tmux.ReachMenu()) << tmux.Screen();
  tmux.Keys({"s"});
  ASSERT_TRUE(tmux.WaitForText("How Many Labels?")) << tmux.Screen();
  tmux.Type("20");  // 9 KB for a disk of 4 KB
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitForRow(1, "Error  61  has occured")) << tmux.Screen();
  tmux.Keys({"x"});
  ASSERT_TRUE(MenuBack()) << tmux.Screen();
  const std::string log = tmux.dir().Read("ship.shp");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  EXPECT_NE(log.find("\",\"20\",\"1234567890123456789012345678901234567890\""), std::string::npos);
  // The disk was the program's alone: the test's folder stays empty.
  EXPECT_FALSE(fs::exists(disk.Path("labels.prn")));
  tmux.Keys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// A folder the program may read but not write. Root writes anyway, so as root the program runs as
// nobody (setpriv); the folder and its files are then read-only to it.
TEST_F(Faults, ReadOnlyFolderIsReportedAndTheProgramGoesOn) {
  TempDir printerDir;
  ASSERT_EQ(chmod(printerDir.path().c_str(), 0777), 0);
  TmuxOptions options;
  options.printer = printerDir.Path("printer.prn");
  if (geteuid() == 0) {
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "root, and no setpriv to drop it";
    options.prefix = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups";
  }
  const std::string log = NumberedLog(2);
  tmux.dir().Write("ship.shp", log);
  ASSERT_EQ(chmod(tmux.dir().Path("ship.shp").c_str(), 0444), 0);
  ASSERT_EQ(chmod(tmux.dir().Path("from.shp").c_str(), 0444), 0);
  ASSERT_EQ(chmod(tmux.dir().path().c_str(), 0555), 0);
  ASSERT_TRUE(tmux.Start(options));
  ASSERT_TRUE(tmux.ReachMenu()) << tmux.Screen();
  // The sample label prints; its log append is refused (70), then the write finds no open file.
  tmux.Keys({"s"});
  ASSERT_TRUE(tmux.WaitForText("How Many Labels?")) << tmux.Screen();
  tmux.Keys({"1", "Enter"});
  ASSERT_TRUE(tmux.WaitForRow(1, "Error  70  has occured")) << tmux.Screen();
  tmux.Keys({"x"});
  ASSERT_TRUE(tmux.WaitForText("Bad File Name or Number")) << tmux.Screen();
  tmux.Keys({"x"});
  ASSERT_TRUE(MenuBack()) << tmux.Screen();
  EXPECT_NE(printerDir.Read("printer.prn").find(" TO:  1234567890"), std::string::npos);
  // Saving a return address is refused too, and the old file stays as it was.
  const std::string from = tmux.dir().Read("from.shp");
  tmux.Keys({"r"});
  ASSERT_TRUE(tmux.WaitForText("RETURN Address ?")) << tmux.Screen();
  tmux.Keys({"n"});
  ASSERT_TRUE(tmux.WaitForText(" From Address ")) << tmux.Screen();
  for (const char* line : {"A", "B", "C", "D", "E"}) tmux.Keys({line, "Enter"});
  ASSERT_TRUE(tmux.WaitForText("Is This FROM Address Right (Y/N)?")) << tmux.Screen();
  tmux.Keys({"y"});
  ASSERT_TRUE(tmux.WaitForText("Do you want this Address Saved (Y/N)?")) << tmux.Screen();
  tmux.Keys({"y"});
  ASSERT_TRUE(tmux.WaitForRow(1, "Error  70  has occured")) << tmux.Screen();
  tmux.Keys({"x"});
  ASSERT_TRUE(tmux.WaitForText("Bad File Name or Number")) << tmux.Screen();
  tmux.Keys({"x"});
  ASSERT_TRUE(MenuBack()) << tmux.Screen();
  tmux.Keys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.dir().Read("ship.shp"), log);
  EXPECT_EQ(tmux.dir().Read("from.shp"), from);
  EXPECT_EQ(DataFiles(tmux.dir()), (std::vector<std::string>{"from.shp", "ship.shp"}));
  chmod(tmux.dir().path().c_str(), 0700);
}

struct EndCase {
  const char* name;
  const char* keys;   // typed at the menu to reach the moment of the end
  const char* shown;  // what the screen shows at that moment
  int signal;         // 0: the terminal hangs up (the pane is killed)
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class FaultsEnd : public Faults, public ::testing::WithParamInterface<EndCase> {};

INSTANTIATE_TEST_SUITE_P(
    Ends, FaultsEnd,
    ::testing::Values(EndCase{"HangUpInShipToEntry", "lAcme\r", "Company Address     :", 0},
                      EndCase{"HangUpInViewer", "\x01v", "Total Number of Records", 0},
                      EndCase{"TermAtSaveQuestion", "rnA\rB\rC\rD\rE\ry",
                              "Do you want this Address Saved", SIGTERM},
                      EndCase{"HupInViewer", "\x01v", "Total Number of Records", SIGHUP}),
    [](const ::testing::TestParamInfo<EndCase>& test) { return test.param.name; });

// The program ends at once, with every file as it was and no stray file left.
TEST_P(FaultsEnd, EndsLeavingTheFilesWhole) {
  const std::string log = NumberedLog(3);
  tmux.dir().Write("ship.shp", log);
  const std::string from = tmux.dir().Read("from.shp");
  ASSERT_TRUE(tmux.Start());
  ASSERT_TRUE(tmux.ReachMenu()) << tmux.Screen();
  tmux.Type(GetParam().keys);
  ASSERT_TRUE(tmux.WaitForText(GetParam().shown)) << tmux.Screen();
  const pid_t pid = tmux.ProgramPid();
  ASSERT_GT(pid, 0);
  if (GetParam().signal == 0) {
    tmux.Tmux({"kill-pane"});
  } else {
    ASSERT_EQ(kill(pid, GetParam().signal), 0);
    EXPECT_EQ(tmux.WaitForExit(), 128 + GetParam().signal) << tmux.Screen();
    EXPECT_EQ(tmux.Display("#{alternate_on}"), "0");
  }
  EXPECT_TRUE(tmux.WaitFor([&] { return Ended(pid); }, std::chrono::seconds(5)))
      << "the program is still running after the end";
  EXPECT_EQ(tmux.dir().Read("ship.shp"), log);
  EXPECT_EQ(tmux.dir().Read("from.shp"), from);
  EXPECT_EQ(DataFiles(tmux.dir()), (std::vector<std::string>{"from.shp", "ship.shp"}));
}

// Escape sequences in the log (clear screen, window title, colours, reset, an 8-bit CSI) show as
// glyphs: the screen around them, the window title, the colours and the mode stay as they were.
TEST_F(Faults, EscapeSequencesInTheLogReachTheTerminalAsGlyphs) {
  const std::string company = "\x1B[2J\x1B]0;pwned\x07\x1B[H";
  const std::string comment =
      "\x1B[31mred\x1B[0m\x9B"
      "6n\x1B"
      "c\x1B[?1049l";
  tmux.dir().Write("ship.shp", LogLine({"12-14-1990", "09:05:27", "2", company, "45 Harbour Road",
                                        "Halifax", "Nova Scotia", "B3H 1A1", comment}));
  ASSERT_TRUE(tmux.Start());
  ASSERT_TRUE(tmux.ReachMenu()) << tmux.Screen();
  const std::string title = tmux.Display("#{pane_title}");
  tmux.Keys({"C-a", "v"});
  ASSERT_TRUE(tmux.WaitForText("Total Number of Records")) << tmux.Screen();
  // ESC is ←, BEL is •, the CSI byte 0x9B is ¢ in code page 437.
  EXPECT_EQ(tmux.Row(10),
            "     Company:                      \u2190[2J\u2190]0;pwned\u2022\u2190[H");
  EXPECT_EQ(
      tmux.Row(15),
      "     Comment/Instruction Line:     \u2190[31mred\u2190[0m\u00A26n\u2190c\u2190[?1049l");
  EXPECT_EQ(tmux.Row(2), std::string(30, ' ') + "View Shipping Log");
  EXPECT_EQ(tmux.Row(11).substr(35), "45 Harbour Road");
  for (int col = 36; col < 36 + 20; ++col) {
    const StyledCell cell = tmux.Cell(15, col);
    EXPECT_EQ(cell.fg, 10) << col;  // light green throughout, red never set
    EXPECT_EQ(cell.bg, 0) << col;
  }
  EXPECT_EQ(tmux.Display("#{pane_title}"), title);
  EXPECT_EQ(tmux.Display("#{alternate_on}"), "1");
  tmux.Keys({"q", "q"});
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
  tmux.Keys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
}  // namespace parvelt::test
