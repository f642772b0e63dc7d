// The program's life as a Unix program: it refuses what is not a terminal, or one it cannot
// drive, before touching the screen; it stops and comes back on SIGTSTP and SIGCONT; and it ends
// as for a hang-up when its terminal goes away without one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/process.h"
#include "support/tmux.h"

namespace parvelt::test {
namespace {

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Standard input at end of file (cron, nohup, a service) or a pipe: a message and status 2, at
// once.
class InputNotATerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(InputNotATerminal, EndsAtOnceWithStatus2) {
  TempDir dir;
  const double cpuBefore = ChildrenCpuSeconds();
  const auto started = std::chrono::steady_clock::now();
  ProcessSetup setup;
  setup.args = {PARVELT_BINARY};
  setup.cwd = dir.path();
  setup.env = {{"TERM", "xterm"}};
  setup.inputFile = GetParam();  // empty: a pipe
  setup.timeoutMs = 5'000;
  const ProcessResult result = RunProcess(setup);
  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "parvelt: standard input and output must be a terminal\n");
  EXPECT_EQ(result.out, "");  // nothing of a screen
  EXPECT_LT(ChildrenCpuSeconds() - cpuBefore, 0.1);
  EXPECT_LT(wallSeconds, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, InputNotATerminal, ::testing::Values("/dev/null", ""));

class TmuxLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
  TmuxProgram tmux;
};

// A terminal that cannot place the cursor or clear is refused like one terminfo does not know.
TEST_F(TmuxLifecycle, TerminalsThatCannotBeDrivenAreRefused) {
  struct Case {
    const char* term;
    const char* message;
  };
  const Case cases[] = {
      {"dumb", "parvelt: the terminal cannot place the cursor or clear the screen (TERM=dumb)"},
      {"no-such-terminal", "parvelt: unknown terminal type (TERM=no-such-terminal)"},
  };
  for (const Case& c : cases) {
    TmuxProgram program;
    ASSERT_TRUE(program.Start({.term = c.term}));
    EXPECT_EQ(program.WaitForExit(), 2) << c.term << "\n" << program.Screen();
    EXPECT_EQ(program.Row(1), c.message) << program.Screen();
    EXPECT_EQ(program.Row(2).substr(0, 7), "EXIT=2") << program.Screen();
  }
}

char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// SIGTSTP gives the terminal back and stops; SIGCONT takes the screen again and draws all of it.
TEST_F(TmuxLifecycle, StopRestoresTheTerminalAndContinueRedraws) {
  ASSERT_TRUE(tmux.Start({}));
  ASSERT_TRUE(tmux.ReachMenu()) << tmux.Screen();
  const pid_t pid = tmux.ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(tmux.WaitFor([&] { return ProcessState(pid) == 'T'; })) << ProcessState(pid);
  EXPECT_EQ(tmux.Display("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.Display("#{keypad_flag}"), "0");  // the keypad mode is given back too
  EXPECT_EQ(tmux.Screen().find("Shipping Label Main Menu"), std::string::npos) << tmux.Screen();
  ASSERT_EQ(kill(pid, SIGCONT), 0);
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
  EXPECT_EQ(tmux.Display("#{alternate_on}"), "1");
  EXPECT_EQ(tmux.Display("#{keypad_flag}"), "1");
  EXPECT_NE(tmux.Row(3).find("Shipping Label Main Menu"), std::string::npos) << tmux.Screen();
  tmux.Keys({"F9"});  // and it reads keys again
  ASSERT_TRUE(tmux.WaitForText("Package Numbering is OFF")) << tmux.Screen();
  tmux.Keys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0) << tmux.Screen();
}

// Reads what the program writes until the text shows, or the time runs out.
bool ReadUntil(int fd, std::string& seen, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<size_t>(n));
  }
  return seen.find(text) != std::string::npos;
}

// A pseudo-terminal that is not the program's controlling terminal: closing it sends no SIGHUP,
// the program only finds its reads failing.
TEST(Lifecycle, TerminalGoneWithoutHangUpEndsWith129) {
  TempDir dir;
  dir.Write("from.shp", "\"Co\",\"1 St\",\"Town\",\"Prov\",\"K1A 0A1\",\"\"\r\n");
  const std::string binary = PARVELT_BINARY;
  std::string term = "TERM=xterm", lang = "LANG=C.UTF-8";
  std::string printer = "PARVELT_PRINTER=" + dir.Path("printer.prn");
  char* const env[] = {term.data(), lang.data(), printer.data(), nullptr};
  int master = -1;
  int slave = -1;
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setpgid(0, 0);  // away from the test's terminal, without taking this one as controlling
    dup2(slave, 0);
    dup2(slave, 1);
    close(master);
    close(slave);
    if (chdir(dir.path().c_str()) != 0) _exit(99);
    execle(binary.c_str(), binary.c_str(), nullptr, env);
    _exit(98);
  }
  close(slave);
  std::string seen;
  EXPECT_TRUE(ReadUntil(master, seen, "tractor fed labels")) << seen;
  close(master);
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (done == 0) {
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the program did not end when its terminal went away";
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 129);
}

}  // namespace
}  // namespace parvelt::test
