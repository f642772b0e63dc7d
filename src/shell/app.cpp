#include "shell/app.h"

#include <algorithm>
#include <array>

#include "base/signals.h"
#include "model/number_text.h"
#include "shell/events.h"

namespace parvelt {

namespace {

struct SoftKey {
  uint8_t scan;
  std::string_view text;
};

// The soft keys assigned at start-up, kept for the whole run.
constexpr std::array<SoftKey, 3> kSoftKeys{{
    {kScanF3, "End\r"},
    {kScanF5, "1234567890"},
    {kScanF6, "1234567890\r"},
}};

std::string KeyText(Key key) {
  if (key.code != 0) return std::string(1, static_cast<char>(key.code));
  return std::string{'\0', static_cast<char>(key.scan)};
}

void CheckSignal() {
  if (int sig = PendingSignal()) throw Terminated{sig};
}

// Moves what the terminal has by the deadline into the queue.
void QueueArrivals(App& app, int64_t deadlineMs) {
  CheckSignal();
  const std::vector<Key> arrived = app.terminal.Wait(deadlineMs);
  CheckSignal();
  for (Key key : arrived) QueueKey(app, key);
}

}  // namespace

void QueueKey(App& app, Key key) {
  if (key == kRefusedKey) {  // no screen takes it; the operator hears it was not a key
    app.terminal.Bell();
    return;
  }
  if (key.code == 0) {
    if (key.scan == kScanF9 && app.f9TrapEnabled && app.commandDepth == 0) {
      app.f9Marked = true;
      return;
    }
    for (const SoftKey& soft : kSoftKeys) {
      if (soft.scan != key.scan) continue;
      for (char ch : soft.text) app.keys.push_back(CharKey(static_cast<uint8_t>(ch)));
      return;
    }
  }
  app.keys.push_back(key);
}

void WaitForInput(App& app, int64_t deadlineMs) {
  if (app.openPrinter != nullptr) app.openPrinter->Flush();
  ShowScreen(app);
  QueueArrivals(app, deadlineMs);
}

void ShowScreen(App& app) {
  app.changedAtMs = -1;
  if (app.con.Version() == app.shownVersion) return;
  app.terminal.Show(app.con.screen());
  app.shownVersion = app.con.Version();
}

// Takes the time the step has already read: a printout makes millions of steps.
static void ShowScreenIfDue(App& app, int64_t now) {
  if (app.con.Version() == app.shownVersion) {
    app.changedAtMs = -1;
    return;
  }
  if (app.changedAtMs < 0) {
    app.changedAtMs = now;
  } else if (now - app.changedAtMs >= kFrameMs) {
    ShowScreen(app);
  }
}

void ShowScreenIfDue(App& app) { ShowScreenIfDue(app, app.clock.NowMs()); }

int WhileDeviceWaits(App& app) {
  QueueArrivals(app, app.clock.NowMs());
  // The toggle only repaints row 25 and flips the flag the next label reads, so it is served in
  // the middle of the write as it would be after it.
  if (app.f9Marked && !app.handlingF9 && app.commandDepth == 0) TogglePackageNumbering(app);
  // A printer that stalls keeps the program in one write for seconds: the operator must see the
  // record being printed, not the screen from before the work began.
  if (app.catchUpScreen) app.catchUpScreen();
  ShowScreenIfDue(app);
  if (app.changedAtMs < 0) return static_cast<int>(kFrameMs);
  return static_cast<int>(std::max<int64_t>(1, app.changedAtMs + kFrameMs - app.clock.NowMs()));
}

void ShowScreenBeforeBlocking(App& app) { ShowScreen(app); }

// Draining first means keys and F9 presses are known as soon as they arrive.
void BeginStep(App& app) {
  const int64_t now = app.clock.NowMs();
  QueueArrivals(app, now);
  Checkpoint(app);
  ShowScreenIfDue(app, now);
}

void ClearScreen(App& app) {
  BeginStep(app);
  app.con.Clear();
}

void SetColors(App& app, int fg, int bg) {
  BeginStep(app);
  app.con.SetColors(fg, bg);
}

void SetColors(App& app, Role role) {
  const ColorPair colors = ColorsOf(role);
  SetColors(app, colors.fg, colors.bg);
}

void SetForeground(App& app, int fg) {
  BeginStep(app);
  app.con.SetForeground(fg);
}

void Locate(App& app, int row, int col) {
  BeginStep(app);
  app.con.Locate(row, col);
}

int CursorRow(App& app) {
  BeginStep(app);
  return app.con.CursorRow();
}

int CursorCol(App& app) {
  BeginStep(app);
  return app.con.CursorCol();
}

void WriteText(App& app, std::string_view text) {
  BeginStep(app);
  app.con.Write(text);
}

void WriteLine(App& app, std::string_view text) {
  BeginStep(app);
  app.con.Write(text);
  app.con.EndLine();
}

void WriteNumber(App& app, long value) { WriteText(app, NumberText(value)); }

void Beep(App& app) {
  BeginStep(app);
  ShowScreen(app);
  app.terminal.Bell();
}

void SelectTextMode(App& app) { BeginStep(app); }

// Shows nothing: a poll does not wait, and every loop around it shows the screen before it
// sleeps. Showing here would send the screen as it stands mid-pass (the menu's clock not yet
// repainted after a redraw) and then again.
std::string PollKey(App& app) {
  BeginStep(app);
  if (app.keys.empty()) return {};
  Key key = app.keys.front();
  app.keys.pop_front();
  return KeyText(key);
}

// A waiting read is one step: an event falling due meanwhile does not wake it.
Key TakeKey(App& app) {
  BeginStep(app);
  while (app.keys.empty()) WaitForInput(app, -1);
  Key key = app.keys.front();
  app.keys.pop_front();
  return key;
}

char ReadChar(App& app) { return static_cast<char>(TakeKey(app).code); }

std::string ReadKey(App& app) { return KeyText(TakeKey(app)); }

void Pause(App& app, int seconds) {
  BeginStep(app);
  const size_t waiting = app.keys.size();
  const int64_t end = app.clock.NowMs() + int64_t{seconds} * 1000;
  while (app.clock.NowMs() < end && app.keys.size() <= waiting && !EventMarked(app))
    WaitForInput(app, EarliestDeadline(app, end));
  Checkpoint(app);
}

}  // namespace parvelt
