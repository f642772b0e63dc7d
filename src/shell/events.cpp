#include "shell/events.h"

#include <algorithm>
#include <random>

#include "model/number_text.h"
#include "shell/jump.h"
#include "shell/status_row.h"

namespace parvelt {

namespace {

// Runs out the armed countdown into the expired mark; the countdown stands still during commands.
void UpdateIdle(App& app) {
  if (app.commandDepth > 0 || !app.idle.armed || app.idle.expired) return;
  if (app.clock.NowMs() >= app.idle.deadlineMs) app.idle.expired = true;
}

}  // namespace

bool EventMarked(App& app) {
  if (app.commandDepth > 0) return false;
  UpdateIdle(app);
  return app.f9Marked || app.idle.expired;
}

int64_t EarliestDeadline(const App& app, int64_t deadlineMs) {
  if (app.commandDepth > 0 || !app.idle.armed || app.idle.expired) return deadlineMs;
  if (deadlineMs < 0) return app.idle.deadlineMs;
  return std::min(deadlineMs, app.idle.deadlineMs);
}

void Checkpoint(App& app) {
  if (app.commandDepth > 0 || app.handlingF9) return;
  if (app.f9Marked) TogglePackageNumbering(app);
  UpdateIdle(app);
  if (app.idle.expired) IdleTimerHandler(app);
}

void ArmIdleTimer(App& app) {
  if (app.idle.armed) return;
  app.idle.armed = true;
  app.idle.expired = false;
  app.idle.deadlineMs = app.clock.NowMs() + IdleTimer::kPeriodMs;
}

void DisarmIdleTimer(App& app) {
  app.idle.armed = false;
  app.idle.expired = false;
}

// Works on the console directly: a press that arrives while it runs waits for the next check point.
void TogglePackageNumbering(App& app) {
  app.handlingF9 = true;
  app.f9Marked = false;
  app.PackageNumbering = !app.PackageNumbering;
  // Read back as the program reads the cursor: a pending one counts as the start of the next row.
  const int row = app.con.CursorRow();
  const int col = app.con.CursorCol();
  PaintNumberingStatus(app, StatusPaint::kInHandler);
  app.con.Locate(row, col);
  const ColorPair text = ColorsOf(Role::kText);
  app.con.SetColors(text.fg, text.bg);
  app.handlingF9 = false;
}

// The mark is taken as the handler starts, so the saver's own pauses are not cut short by it.
void IdleTimerHandler(App& app) {
  DisarmIdleTimer(app);
  RunScreenSaver(app);
  DisarmIdleTimer(app);
  RedrawMainMenu(app);
}

void RunScreenSaver(App& app) {
  std::mt19937 random(static_cast<unsigned>(app.clock.SecondsSinceMidnight()));
  auto fraction = [&random] { return static_cast<double>(random()) / 4294967296.0; };
  while (PollKey(app).empty()) {
    Pause(app, 1);
    ClearScreen(app);
    const double r1 = fraction();
    const double r2 = fraction();
    const double r3 = fraction();
    Locate(app, RoundHalfEven(r1 * 22 + 1), RoundHalfEven(r2 * 46 + 1));
    SetColors(app, RoundHalfEven(r3 * 14 + 1), kBlack);
    WriteText(app, "Hit any key, to return to menu.");
  }
  SetColors(app, Role::kText);
}

}  // namespace parvelt
