// The test rig: the program on a fake clock and a scripted terminal, in a temporary data folder,
// with the printer going to a file there. Keys are scripted at virtual times (seconds from the
// start); they reach the program when it next looks at the keyboard at or after that time. When
// the script is used up and the program waits beyond the horizon (10 s after the last entry, plus
// what the test asks for), the run stops (RigStop) and the test reads the screen model, the
// printer file and the data files as they were left. A session that ends with part of its script
// unused (a check or key scheduled after the program ended, a key it took in but never read and
// the test did not take with TakeLeftKeys) is reported through UnusedScriptReporter, which fails
// the running test.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "shell/app.h"
#include "terminal/terminal.h"

namespace parvelt::test {

struct RigStop {};

// A clock whose every reading is a millisecond after the one before: a pass that reads it as it
// works (a long count, a printout) sees time go by.
class BusyClock : public FakeClock {
 public:
  int64_t NowMs() const override { return FakeClock::NowMs() + ++readings_; }

 private:
  mutable int64_t readings_ = 0;
};

// Told what a run left unused; the test executable sets it to fail the running test.
extern void (*UnusedScriptReporter)(const std::string& what);

class ScriptedTerminal : public Terminal {
 public:
  explicit ScriptedTerminal(FakeClock& clock) : clock_(clock) {}
  void Show(const Screen&) override { ++shows; }
  void Bell() override { ++bells; }
  std::vector<Key> Wait(int64_t deadlineMs) override;

  void AddKeys(int64_t atMs, std::vector<Key> keys);
  void AddCheck(int64_t atMs, std::function<void()> check);
  int64_t LastEntryMs() const;
  // The entries the run never reached, one "what at when" each, joined by "; "; empty when none.
  std::string Unreached() const;

  int64_t horizonMs = 0;         // waits beyond this, with nothing scripted, stop the run
  std::function<void()> onLook;  // run as every step looks at the keyboard, before the script
  int shows = 0;
  int bells = 0;

 private:
  struct ScriptEntry {
    std::vector<Key> keys;
    std::function<void()> check;
  };
  // Takes the entries due by now; true when keys were among them.
  bool TakeDue(std::vector<Key>& out);
  FakeClock& clock_;
  std::multimap<int64_t, ScriptEntry> script_;
};

// Key helpers for scripts.
Key F(int n);  // function key F1..F12
inline constexpr Key kEnter{13, 0};
inline constexpr Key kBackspace{8, 0};
inline constexpr Key kEscape{27, 0};
inline constexpr Key kTab{9, 0};
inline constexpr Key kUp{0, 72};
inline constexpr Key kDown{0, 80};
inline constexpr Key kLeft{0, 75};
inline constexpr Key kRight{0, 77};
inline constexpr Key kCtrlA{1, 0};

class Session {
 public:
  // The clock starts at the given date and time ("mm-dd-yyyy", "hh:mm:ss").
  explicit Session(std::string_view date = "12-23-2026", std::string_view time = "10:00:00");
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Script: keys and checks at the current script time, which At moves (seconds from start).
  Session& At(double seconds);
  Session& Type(std::string_view text);  // ordinary characters, one key each
  Session& Press(Key key);
  Session& Check(std::function<void()> check);

  // Runs the whole program (start-up, main menu). Returns its exit status, or -1 when the run
  // stopped because the script was used up. extraSeconds extends the horizon past the last entry.
  int Run(double extraSeconds = 0);
  // Runs one routine with the shared data as start-up leaves it (version, fill character, F9).
  // Returns true when it returned normally, false when the run stopped; a jump to the main menu
  // is recorded in jumped.
  bool RunRoutine(const std::function<void(App&)>& routine, double extraSeconds = 0);

  // Readers of the screen model (rows and columns 1-based; texts as code-page-437 bytes).
  std::string Row(int row) const;
  std::string Text(int row, int col, int length) const;
  Cell CellAt(int row, int col) const;
  std::string Screen() const;  // all 25 rows joined by '\n'
  int Beeps() const { return terminal.bells; }
  // How often the main menu was drawn: every drawing clears the screen before it writes the title,
  // and every step in between looks at the keyboard, so each drawing is one appearance of the
  // title.
  int MenuDraws() const { return menuDraws_; }
  double Now() const { return static_cast<double>(clock.NowMs()) / 1000.0; }

  // Writes a from.shp, so that start-up takes its plain 5 seconds (no missing-file message).
  Session& WithReturnAddress();

  // Files of the temporary data folder and the printer file.
  std::string Path(std::string_view name) const;
  std::string Printed() const;
  bool PrinterExists() const;
  std::string ReadFile(std::string_view name) const;
  void WriteFile(std::string_view name, std::string_view bytes) const;
  bool Exists(std::string_view name) const;

  // What the script held that the run did not use: entries never reached, keys never read.
  std::string Unused() const;
  // The keys that arrived but were not read, taken out so that the test can check them.
  std::vector<Key> TakeLeftKeys();

  FakeClock clock;
  ScriptedTerminal terminal;
  std::string dir;
  App app;
  bool jumped = false;
  // Fuzz runs give more keys than any run needs, so that every run ends: what is left is no fault.
  bool spareKeysAllowed = false;

 private:
  static constexpr int64_t kSettleMs = 10'000;
  int64_t HorizonMs(double extraSeconds) const;
  void NoteMenuTitle();
  void ReportUnused() const;
  int64_t scriptMs_ = 0;
  bool menuTitleShown_ = false;
  int menuDraws_ = 0;
};

// Sets up the shared data as start-up steps 1 to 6 do, for tests of single routines.
void PrepareState(App& app);

}  // namespace parvelt::test
