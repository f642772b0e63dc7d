// The two events that can interrupt any screen: F9 (package numbering) and the idle timer.
#pragma once

#include "shell/app.h"

namespace parvelt {

// Serves marked events; called at the start of every step.
void Checkpoint(App& app);
void TogglePackageNumbering(App& app);
// Runs the screen saver and continues at RedrawMainMenu (never returns).
[[noreturn]] void IdleTimerHandler(App& app);
void RunScreenSaver(App& app);

void ArmIdleTimer(App& app);
void DisarmIdleTimer(App& app);
// The earlier of the monotonic deadline (-1: none) and the time the next event falls due; -1 when
// there is neither.
int64_t EarliestDeadline(const App& app, int64_t deadlineMs);
bool EventMarked(App& app);

}  // namespace parvelt
