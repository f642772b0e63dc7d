// The real program on a real terminal: each test starts the binary in a tmux server of its own
// (private socket, 80 x 25 window, no status line) in a fresh temporary folder, types with
// send-keys and reads the window with capture-pane. The program runs under a shell that prints
// "EXIT=<status>" when it ends, so the exit status and the restored screen can be read back.
// Waits poll the window with a time limit; nothing sleeps for a fixed long time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace parvelt::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kTimeLimit = 20s;
constexpr std::string_view kMenuTitle = "Shipping Label Main Menu";

struct Output {
  int status = -1;
  std::string text;
};

// Runs a program without a shell; its standard output is returned, its errors dropped.
Output Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  Output out;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.text.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  if (rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    out.status = WEXITSTATUS(status);
  }
  return out;
}

bool HaveTmux() { return Run({"tmux", "-V"}).status == 0; }

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// One cell of a capture with colour codes: the glyph and its SGR state.
struct StyledCell {
  std::string glyph;
  int fg = -1;  // -1: the terminal's default
  int bg = -1;
  bool bold = false;
};

// Applies one SGR parameter list ("1;38;5;10") to the running state.
void ApplySgr(std::string_view params, StyledCell& state) {
  std::vector<int> codes;
  for (size_t at = 0; at <= params.size();) {
    size_t end = params.find(';', at);
    if (end == std::string_view::npos) end = params.size();
    codes.push_back(std::atoi(std::string(params.substr(at, end - at)).c_str()));
    at = end + 1;
  }
  for (size_t i = 0; i < codes.size(); ++i) {
    const int code = codes[i];
    if (code == 0) state = StyledCell{};
    if (code == 1) state.bold = true;
    if (code == 22) state.bold = false;
    if (code >= 30 && code <= 37) state.fg = code - 30;
    if (code >= 90 && code <= 97) state.fg = code - 90 + 8;
    if (code == 39) state.fg = -1;
    if (code >= 40 && code <= 47) state.bg = code - 40;
    if (code >= 100 && code <= 107) state.bg = code - 100 + 8;
    if (code == 49) state.bg = -1;
    if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (code == 38 ? state.fg : state.bg) = codes[i + 2];
      i += 2;
    }
  }
}

// Splits `capture-pane -e -p` output into rows of cells; the SGR state runs on across rows.
std::vector<std::vector<StyledCell>> ParseStyled(std::string_view text) {
  std::vector<std::vector<StyledCell>> rows(1);
  StyledCell state;
  for (size_t i = 0; i < text.size();) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    if (ch == '\033' && i + 1 < text.size() && text[i + 1] == '[') {
      const size_t end = text.find_first_of("ABCDHJKm", i + 2);
      if (end == std::string_view::npos) break;
      if (text[end] == 'm') ApplySgr(text.substr(i + 2, end - i - 2), state);
      i = end + 1;
    } else if (ch == '\n') {
      rows.emplace_back();
      ++i;
    } else if (ch < 0x20) {
      ++i;  // shift codes of the line-drawing set
    } else {
      size_t len = 1;
      while (i + len < text.size() && (text[i + len] & 0xC0) == 0x80) ++len;
      StyledCell cell = state;
      cell.glyph = std::string(text.substr(i, len));
      rows.back().push_back(cell);
      i += len;
    }
  }
  return rows;
}

struct Launch {
  int width = 80;
  int height = 25;
  std::string term = "tmux-256color";
  std::string locale = "C.UTF-8";
};

// The program in a private tmux server; the server is killed when this goes away.
class TmuxProgram {
 public:
  TmuxProgram() {
    static int serial = 0;
    socket_ = "parvelt-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    std::string pattern = (fs::temp_directory_path() / "parvelt-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    std::ofstream(dir_ / "tmux.conf") << "set -g status off\n";
    // A return address on file spares the start-up its missing-file message.
    std::ofstream(dir_ / "from.shp", std::ios::binary)
        << "\"Parvelt Test\",\"1 Main St\",\"Ottawa\",\"Ontario\",\"K1A 0A1\",\"\"\r\n";
  }
  ~TmuxProgram() {
    Tmux({"kill-server"});
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  TmuxProgram(const TmuxProgram&) = delete;
  TmuxProgram& operator=(const TmuxProgram&) = delete;

  Output Tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {"tmux", "-L", socket_, "-f", (dir_ / "tmux.conf").string()});
    return Run(args);
  }

  bool Start(const Launch& launch) {
    const std::string program = "env -i PATH=/usr/bin:/bin TERM=" + launch.term +
                                " LANG=" + launch.locale + " LC_ALL=" + launch.locale +
                                " PARVELT_PRINTER=" + Quote((dir_ / "p.prn").string()) + " " +
                                Quote(PARVELT_BINARY) + "; echo EXIT=$?; sleep 30";
    return Tmux({"new-session", "-d", "-x", std::to_string(launch.width), "-y",
                 std::to_string(launch.height), "-c", dir_.string(), program})
               .status == 0;
  }

  std::string Capture(bool withCodes = false) const {
    std::vector<std::string> args{"capture-pane", "-p"};
    if (withCodes) args.push_back("-e");
    return Tmux(args).text;
  }
  std::string Row(int row) const {
    const std::string text = Capture();
    size_t at = 0;
    for (int r = 1; r < row && at != std::string::npos; ++r) {
      at = text.find('\n', at);
      if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return {};
    return text.substr(at, text.find('\n', at) - at);
  }
  bool Shows(std::string_view text) const { return Capture().find(text) != std::string::npos; }
  std::string Display(const std::string& format) const {
    std::string out = Tmux({"display-message", "-p", format}).text;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  void Keys(std::initializer_list<std::string> keys) const {
    std::vector<std::string> args{"send-keys"};
    args.insert(args.end(), keys);
    Tmux(args);
  }
  void Resize(int width, int height) const {
    Tmux({"resize-window", "-x", std::to_string(width), "-y", std::to_string(height)});
  }

  // Polls until the condition holds or the time limit passes.
  bool WaitFor(const std::function<bool()>& condition) const {
    const auto end = std::chrono::steady_clock::now() + kTimeLimit;
    while (std::chrono::steady_clock::now() < end) {
      if (condition()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return condition();
  }
  bool WaitForText(std::string_view text) const {
    return WaitFor([&] { return Shows(text); });
  }
  bool MenuShown() const {
    return Shows(kMenuTitle) && Row(25).find("Package Numbering is ON") != std::string::npos;
  }
  // Waits for the menu, pressing a key once the start-up screen is up to cut its pause short.
  bool ReachMenu() const {
    bool pressed = false;
    return WaitFor([&] {
      if (MenuShown()) return true;
      if (!pressed && Shows("tractor fed labels")) {
        Keys({"x"});
        pressed = true;
      }
      return false;
    });
  }

  // The program: the child of the pane's shell.
  pid_t ProgramPid() const {
    const std::string shell = Display("#{pane_pid}");
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      const size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      char state = 0;
      int ppid = 0;
      if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 &&
          std::to_string(ppid) == shell && line.find("(parvelt)") != std::string::npos) {
        return static_cast<pid_t>(std::stol(entry.path().filename().string()));
      }
    }
    return -1;
  }

  // After the program has ended: its status is on screen and the normal screen is back.
  void ExpectEndedWith(int status) const {
    ASSERT_TRUE(WaitForText("EXIT=" + std::to_string(status) + "\n")) << Capture();
    EXPECT_EQ(Display("#{alternate_on}"), "0");
    EXPECT_EQ(Capture().find(kMenuTitle), std::string::npos) << Capture();
  }

 private:
  std::string socket_;
  fs::path dir_;
};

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
  const auto rows = ParseStyled(tmux.Capture(true));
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
  ASSERT_TRUE(tmux.ReachMenu()) << tmux.Capture();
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
  })) << tmux.Capture();
  // Alt+Q is an extended key, not Q: the menu stays and the next F9 is still served.
  tmux.Keys({"M-q"});
  tmux.Keys({"F9"});
  ASSERT_TRUE(tmux.WaitFor([&] {
    return tmux.Row(25).find("Package Numbering is ON") != std::string::npos;
  })) << tmux.Capture();
  EXPECT_FALSE(tmux.Shows("EXIT="));
  tmux.Keys({"q"});
  tmux.ExpectEndedWith(0);
}

TEST_F(Tmux, EightColourTerminalGetsBrightAsBold) {
  ASSERT_TRUE(tmux.Start({.term = "xterm"}));
  ASSERT_TRUE(tmux.ReachMenu()) << tmux.Capture();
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
                      SignalCase{"QuitAtMenu", SIGQUIT, "", "Package Numbering is ON"}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

TEST_P(TmuxSignal, RestoresTheTerminalAndExitsWith128PlusTheSignal) {
  ASSERT_TRUE(tmux.Start({}));
  ASSERT_TRUE(tmux.ReachMenu()) << tmux.Capture();
  if (*GetParam().keys) tmux.Keys({GetParam().keys});
  ASSERT_TRUE(tmux.WaitForText(GetParam().waitFor)) << tmux.Capture();
  const pid_t pid = tmux.ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, GetParam().signal), 0);
  tmux.ExpectEndedWith(128 + GetParam().signal);
}

TEST_F(Tmux, SmallWindowShowsNoticeUntilResized) {
  ASSERT_TRUE(tmux.Start({.height = 24}));
  ASSERT_TRUE(tmux.WaitFor([&] {
    return tmux.Row(1) == "Parvelt needs an 80 x 25 window; this one is 80 x 24";
  })) << tmux.Capture();
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.ReachMenu()) << tmux.Capture();
  tmux.Resize(60, 25);
  ASSERT_TRUE(tmux.WaitFor([&] {
    return tmux.Row(1) == "Parvelt needs an 80 x 25 window; this one is 60 x 25";
  })) << tmux.Capture();
  EXPECT_FALSE(tmux.Shows(kMenuTitle));
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Capture();
  tmux.Keys({"Escape"});
  tmux.ExpectEndedWith(0);
}

// tmux reports line-drawing cells by their VT100 letters (l q k x m j) after a shift-out code.
TEST_F(Tmux, AsciiLocaleDrawsFrameWithLineDrawingSet) {
  ASSERT_TRUE(tmux.Start({.locale = "C"}));
  ASSERT_TRUE(tmux.ReachMenu()) << tmux.Capture();
  EXPECT_EQ(tmux.Row(3), std::string(18, ' ') + "lqqqqqqq Shipping Label Main Menu qqqqqqqqk");
  EXPECT_EQ(tmux.Row(4).substr(18, 3), "x  ");
  EXPECT_EQ(tmux.Row(14), std::string(18, ' ') + "m" + std::string(41, 'q') + "j");
  EXPECT_NE(tmux.Capture(true).find("\x0elqqqqqqq"), std::string::npos);
  const std::string screen = tmux.Capture();
  EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](char ch) { return ch > 0; })) << screen;
}

}  // namespace
}  // namespace parvelt::test
