// Program-wide state and the console, keyboard and pause operations every screen uses.
//
// Every operation below is one step of a routine: it begins with a check point, where a marked F9
// press or an expired idle timer is served (shell/events.h). Keys are held in the program's own
// queue (ordinary characters, and extended keys as code 0 plus scan code); soft keys F3, F5 and F6
// are put into it as their texts, one character per read, and F9 only sets a mark.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "model/colors.h"
#include "model/console.h"
#include "printer/printer.h"
#include "shell/roles.h"
#include "terminal/terminal.h"

namespace parvelt {

using Lines = std::array<std::string, 11>;

struct IdleTimer {
  static constexpr int64_t kPeriodMs = 900'000;
  bool armed = false;
  bool expired = false;
  int64_t deadlineMs = 0;
};

// The version text of the start-up screen and the status row; --version prints it too, since
// help screen 4 asks for it in reports.
inline constexpr const char kVersionText[] = "020790p Ver 1.e";

struct App {
  App(Clock& theClock, Terminal& theTerminal, std::string folder = ".", std::string printer = "")
      : clock(theClock),
        terminal(theTerminal),
        dataDir(std::move(folder)),
        printerTarget(std::move(printer)) {}

  // The shared data of the program, by its own names.
  Lines FromLines{};
  Lines ShipToLines{};
  bool PackageNumbering = true;
  std::string LabelCount;
  std::string TodayText;
  std::string ErrorContext;
  int ResumePoint = 0;
  std::string MenuKey;
  std::string VersionText;
  std::string FillChar;
  std::string EraseEcho;

  // Adapters and settings.
  Clock& clock;
  Terminal& terminal;
  std::string dataDir;           // the data folder; "." in the real program
  std::string printerTarget;     // PARVELT_PRINTER, or empty for the default device
  std::string logPrinterTarget;  // PARVELT_LOG_PRINTER, or empty for printerTarget

  // Console, keyboard and events.
  Console con;
  std::deque<Key> keys;  // keys that have arrived and are not yet read
  bool f9Marked = false;
  IdleTimer idle;
  bool f9TrapEnabled = false;
  bool handlingF9 = false;
  bool errorTrapArmed = false;
  int commandDepth = 0;  // > 0 while an operating-system command runs: events stand still
  uint64_t shownVersion = 0;
  int64_t changedAtMs = -1;  // when a change not yet shown was first seen; -1: none
  // The printer open now, if any: what it has kept back is handed over before the program waits.
  PrinterDevice* openPrinter = nullptr;
  // Set by work that puts its screen in the console only now and then (the printout's fast path):
  // brings the console to where the work stands before a waiting device shows it.
  std::function<void()> catchUpScreen;
};

// While it lives, a waiting device first brings the screen to where the work stands.
class ScreenCatchUp {
 public:
  ScreenCatchUp(App& app, std::function<void()> catchUp) : app_(app) {
    app_.catchUpScreen = std::move(catchUp);
  }
  ~ScreenCatchUp() { app_.catchUpScreen = nullptr; }
  ScreenCatchUp(const ScreenCatchUp&) = delete;
  ScreenCatchUp& operator=(const ScreenCatchUp&) = delete;

 private:
  App& app_;
};

// The longest the terminal lags behind the model while the program works, and the shortest time
// between two screens sent while it works (a fast printout must not flood a slow link).
inline constexpr int64_t kFrameMs = 33;
// How often a pass over a file that makes no steps of its own (a count of records) looks at the
// keyboard, the signals and the clock: one check point this often, not one a record.
inline constexpr int64_t kBusyLookMs = 5;

// Says when such a pass is due a check point: the clock is read once every `every` records, and
// a look is due when kBusyLookMs have passed since the last.
class BusyLook {
 public:
  BusyLook(Clock& clock, long every) : clock_(clock), every_(every), last_(clock.NowMs()) {}
  // After records more records passed over.
  bool Due(long records = 1) {
    since_ += records;
    if (since_ < every_) return false;
    since_ = 0;
    const int64_t now = clock_.NowMs();
    if (now - last_ < kBusyLookMs) return false;
    last_ = now;
    return true;
  }

 private:
  Clock& clock_;
  long every_;
  int64_t last_;
  long since_ = 0;
};

// Thrown by a signal that ends the program (SIGTERM, SIGHUP, SIGQUIT); caught by main.
struct Terminated {
  int signal;
};

// Console operations, each one step.
void ClearScreen(App& app);
void SetColors(App& app, int fg, int bg);
void SetColors(App& app, Role role);
void SetForeground(App& app, int fg);
void Locate(App& app, int row, int col);
int CursorRow(App& app);
int CursorCol(App& app);
void WriteText(App& app, std::string_view text);
void WriteLine(App& app, std::string_view text = {});  // text, then a line end
void WriteNumber(App& app, long value);
void Beep(App& app);
void SelectTextMode(App& app);

// Keyboard. A key text is empty, one character, or code 0 followed by the scan code.
std::string PollKey(App& app);
// Waits for one key and returns its character; an extended key gives code 0 (its scan is dropped).
// Events marked while it waits are served at the next check point, after it has returned.
char ReadChar(App& app);
// Waits for one key and returns its key text (one character, or code 0 and the scan code).
std::string ReadKey(App& app);
// Waits for one key and returns it whole, a letter code page 437 lacks included (for the field
// editors, which type it as its ASCII letters).
Key TakeKey(App& app);
// Waits up to the given seconds; a key arriving meanwhile ends it without being taken, and so does
// an event. Keys already waiting when it began do not shorten it.
void Pause(App& app, int seconds);

// The check point every step begins with: takes what the terminal has, then serves marked events.
// File, printer and command operations call it too.
void BeginStep(App& app);

// The one place the program sleeps: shows the screen, then waits until the monotonic deadline
// (-1: no limit) or until a key or an F9 press arrives, and queues what has arrived.
void WaitForInput(App& app, int64_t deadlineMs);
// Sends the model to the terminal when it changed since it was last shown.
void ShowScreen(App& app);
// Sends the model when a change has waited a frame: every step calls it, so the screen follows a
// long piece of work, while a screen redrawn at once (the menu after a key) is sent only as the
// program goes to wait, whole.
void ShowScreenIfDue(App& app);
// Called while a device keeps the program waiting (a slow printer): takes the keys that have
// arrived, serves an F9 press at once, brings the screen to where the work stands (catchUpScreen)
// and shows it when due. Returns the ms until it wants to
// be called again.
int WhileDeviceWaits(App& app);
// Before an operation that may block without a way to call back (an fsync, an operating-system
// command): the screen as it stands.
void ShowScreenBeforeBlocking(App& app);
// Puts a decoded key into the queue: soft keys as their texts, F9 as the mark; a refused key
// only beeps.
void QueueKey(App& app, Key key);

}  // namespace parvelt
