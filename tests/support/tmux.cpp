#include "support/tmux.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace parvelt::test {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kMenuTitle = "Shipping Label Main Menu";

std::string Quote(std::string_view text) {
  std::string out = "'";
  for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// SGR parameters ("1;38;5;10") applied to the running state.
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
    if (code == 5) state.blink = true;
    if (code == 25) state.blink = false;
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

}  // namespace

bool HaveTmux() { return RunIn("", {"/usr/bin/env", "tmux", "-V"}).status == 0; }

TmuxProgram::TmuxProgram() : socket_(scratch_.Path("tmux.sock")) {
  scratch_.Write("tmux.conf", "set -g status off\n");
  // A return address on file spares every start-up the missing-file message.
  dir_.Write("from.shp",
             "\"Parvelt Test Co\",\"1 Main St\",\"Ottawa\",\"Ontario\",\"K1A 0A1\",\"\"\r\n");
}

// A program still running is killed before the server goes: the server's hang-up comes with a
// SIGCONT, and one that lands while a sanitizer build stops its threads for the leak check at exit
// (after a Q the test did not wait out) throws away the stop the check waits for, leaving the
// program spinning for good. The pane's shell leads the process group of the program (a shell
// without job control starts its commands in its own group), so killing that group takes the
// program, a sanitizer's tracer and the shell's sleep at once.
// The ids come from Start, since a test may have killed the pane (and with it tmux's knowledge of
// the shell) while the program still runs.
TmuxProgram::~TmuxProgram() {
  if (shell_ > 1) {
    kill(-shell_, SIGKILL);
    if (!WaitFor([&] { return !GroupAlive(shell_); }, std::chrono::seconds(20))) {
      std::fprintf(stderr, "the pane's process group %d outlived SIGKILL\n", shell_);
    }
  }
  Tmux({"kill-server"});
  if (server_ > 1 && !WaitFor([&] { return !ProcessAlive(server_); }, std::chrono::seconds(20))) {
    std::fprintf(stderr, "the tmux server %d did not end\n", server_);
  }
}

ProcessResult TmuxProgram::Tmux(std::vector<std::string> args) const {
  args.insert(args.begin(),
              {"/usr/bin/env", "tmux", "-S", socket_, "-f", scratch_.Path("tmux.conf")});
  ProcessSetup setup;
  setup.args = std::move(args);
  setup.timeoutMs = 10'000;
  return RunProcess(setup);
}

bool TmuxProgram::Start(const TmuxOptions& options) {
  const std::string printer = options.printer.empty() ? dir_.Path("printer.prn") : options.printer;
  // The shell ignores the hang-up of a killed pane and so outlives the program. Were it to die
  // first, the program's process group would be orphaned while a sanitizer build's leak check
  // stops its threads at exit, and the SIGHUP and SIGCONT the kernel sends to an orphaned group
  // with stopped members throw away the stop the check waits for: the program spins for good
  // (10 of 94 hang-ups under a CPU load did so, none of 56 with the shell ignoring SIGHUP).
  // env -i keeps the program's environment to what a test chooses, but the mark of the tests
  // (PARVELT_TEST_BUILD) goes through, so the leftover check knows the program for the tests'.
  const char* mark = std::getenv("PARVELT_TEST_BUILD");
  const std::string marked = mark == nullptr ? "" : " PARVELT_TEST_BUILD=" + Quote(mark);
  const std::string command = "trap '' HUP; env -i PATH=/usr/bin:/bin" + marked +
                              " TERM=" + options.term + " LANG=" + options.locale +
                              " LC_ALL=" + options.locale + " PARVELT_PRINTER=" + Quote(printer) +
                              " " + options.prefix + " " +
                              Quote(options.program.empty() ? PARVELT_BINARY : options.program) +
                              "; echo EXIT=$?; sleep 60";
  if (Tmux({"new-session", "-d", "-x", std::to_string(options.width), "-y",
            std::to_string(options.height), "-c",
            options.folder.empty() ? dir_.path() : options.folder, command})
          .status != 0) {
    return false;
  }
  shell_ = std::atoi(Display("#{pane_pid}").c_str());
  server_ = std::atoi(Display("#{pid}").c_str());
  return true;
}

void TmuxProgram::Keys(std::initializer_list<std::string_view> keys) const {
  std::vector<std::string> args{"send-keys"};
  for (std::string_view key : keys) args.emplace_back(key);
  const ProcessResult sent = Tmux(args);
  // The test then waits for a screen that cannot come; this says why.
  if (sent.status != 0) std::fprintf(stderr, "tmux send-keys ended with %d\n", sent.status);
}

void TmuxProgram::Type(std::string_view text) const {
  const ProcessResult sent = Tmux({"send-keys", "-l", std::string(text)});
  if (sent.status != 0) std::fprintf(stderr, "tmux send-keys -l ended with %d\n", sent.status);
}

void TmuxProgram::Resize(int width, int height) const {
  Tmux({"resize-window", "-x", std::to_string(width), "-y", std::to_string(height)});
}

std::string TmuxProgram::Screen() const { return Tmux({"capture-pane", "-p"}).out; }

std::string TmuxProgram::Row(int row) const {
  const std::string text = Screen();
  size_t at = 0;
  for (int r = 1; r < row && at != std::string::npos; ++r) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos || at >= text.size()) return {};
  return text.substr(at, text.find('\n', at) - at);
}

std::vector<std::vector<StyledCell>> TmuxProgram::Styled() const {
  const std::string text = Tmux({"capture-pane", "-e", "-p"}).out;
  std::vector<std::vector<StyledCell>> rows(1);
  StyledCell state;
  for (size_t i = 0; i < text.size();) {
    const auto ch = static_cast<unsigned char>(text[i]);
    if (ch == '\033' && i + 1 < text.size() && text[i + 1] == '[') {
      const size_t end = text.find_first_of("ABCDHJKm", i + 2);
      if (end == std::string::npos) break;
      if (text[end] == 'm') ApplySgr(std::string_view(text).substr(i + 2, end - i - 2), state);
      i = end + 1;
    } else if (ch == '\n') {
      rows.emplace_back();
      ++i;
    } else if (ch < 0x20) {
      ++i;  // the shift codes of the line-drawing set
    } else {
      size_t len = 1;
      while (i + len < text.size() && (text[i + len] & 0xC0) == 0x80) ++len;
      StyledCell cell = state;
      cell.glyph = text.substr(i, len);
      rows.back().push_back(cell);
      i += len;
    }
  }
  return rows;
}

StyledCell TmuxProgram::Cell(int row, int col) const {
  const auto rows = Styled();
  if (row < 1 || static_cast<size_t>(row) > rows.size()) return {};
  const auto& cells = rows[static_cast<size_t>(row - 1)];
  if (col < 1 || static_cast<size_t>(col) > cells.size()) return {};
  return cells[static_cast<size_t>(col - 1)];
}

std::string TmuxProgram::Display(const std::string& format) const {
  std::string out = Tmux({"display-message", "-p", format}).out;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool TmuxProgram::WaitFor(const std::function<bool()>& condition,
                          std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(30ms);
  }
  return condition();
}

bool TmuxProgram::WaitForText(std::string_view text) const {
  return WaitFor([&] { return Screen().find(text) != std::string::npos; });
}

bool TmuxProgram::WaitForRow(int row, std::string_view prefix) const {
  return WaitFor([&] { return Row(row).rfind(prefix, 0) == 0; });
}

bool TmuxProgram::MenuShown() const {
  const std::string screen = Screen();
  return screen.find(kMenuTitle) != std::string::npos &&
         screen.find("Package Numbering is O") != std::string::npos;
}

bool TmuxProgram::ReachMenu() const {
  bool pressed = false;
  return WaitFor([&] {
    if (MenuShown()) return true;
    if (!pressed && Screen().find("tractor fed labels") != std::string::npos) {
      Keys({"x"});  // ends the pause, and at the menu only redraws it
      pressed = true;
    }
    return false;
  });
}

int TmuxProgram::WaitForExit() const {
  int status = -1;
  WaitFor([&] {
    const std::string screen = Screen();
    const size_t at = screen.find("EXIT=");
    if (at == std::string::npos) return false;
    status = std::atoi(screen.c_str() + at + 5);
    return true;
  });
  return status;
}

pid_t TmuxProgram::ProgramPid() const {
  const std::string shell = Display("#{pane_pid}");
  std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
  pid_t pid = -1;
  if (!(children >> pid)) return -1;
  return pid;
}

}  // namespace parvelt::test
