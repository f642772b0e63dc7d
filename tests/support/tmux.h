// The real program on a real terminal: a tmux server of its own (its socket and configuration in a
// private temporary folder, no status line) runs build/parvelt in a data folder of its own, under a
// shell that prints "EXIT=<status>" when the program ends. Keys go in with send-keys; the window is
// read with capture-pane, as text or with its colours. Every wait polls with a time limit. On the
// way out, whatever the test did, the pane's process group (the shell, the program and what it
// started) is killed and waited for, then the server.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"

namespace parvelt::test {

struct TmuxOptions {
  int width = 80;
  int height = 25;
  std::string term = "tmux-256color";
  std::string locale = "C.UTF-8";
  std::string printer{};  // PARVELT_PRINTER; empty: printer.prn in the folder
  std::string prefix{};   // words put before the program, e.g. to run it as another user
  std::string folder{};   // the data folder; empty: the program's own temporary folder
  std::string program{};  // the program; empty: the build's parvelt
};

// One cell of a capture with colours: its glyph (UTF-8) and the terminal colours in force.
struct StyledCell {
  std::string glyph;
  int fg = -1;  // -1: the terminal's default
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool operator==(const StyledCell&) const = default;
};

bool HaveTmux();

class TmuxProgram {
 public:
  TmuxProgram();
  ~TmuxProgram();
  TmuxProgram(const TmuxProgram&) = delete;
  TmuxProgram& operator=(const TmuxProgram&) = delete;

  const TempDir& dir() const { return dir_; }
  bool Start(const TmuxOptions& options = {});

  // tmux key names ("Enter", "F9", "C-a", "Escape", "x").
  void Keys(std::initializer_list<std::string_view> keys) const;
  // Characters exactly as given.
  void Type(std::string_view text) const;
  void Resize(int width, int height) const;

  std::string Screen() const;  // the rows joined by '\n', trailing blanks dropped by tmux
  std::string Row(int row) const;
  std::vector<std::vector<StyledCell>> Styled() const;
  StyledCell Cell(int row, int col) const;
  std::string Display(const std::string& format) const;
  ProcessResult Tmux(std::vector<std::string> args) const;

  bool WaitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  bool WaitForText(std::string_view text) const;
  bool WaitForRow(int row, std::string_view prefix) const;  // a row that begins so
  // Waits for the main menu, cutting the start-up pause short with a key.
  bool ReachMenu() const;
  bool MenuShown() const;
  // The program's exit status once "EXIT=" shows, -1 when it does not end in time.
  int WaitForExit() const;
  // The program's process (the child of the pane's shell), -1 when it is not running.
  pid_t ProgramPid() const;

 private:
  TempDir dir_;
  // Apart from the data folder, which a test may make read-only or fill.
  TempDir scratch_;
  std::string socket_;
  pid_t shell_ = -1;   // the pane's shell, which leads the program's process group
  pid_t server_ = -1;  // the tmux server
};

}  // namespace parvelt::test
