// Start-up and the main menu, the program's one loop.
#pragma once

#include "shell/app.h"

namespace parvelt {

enum class Entry { Enter, Redraw };

// Thrown to abandon whatever runs and restart the main menu; caught only by the main loop.
struct MenuJump {
  Entry entry;
};

[[noreturn]] void EnterMainMenu(App& app);
[[noreturn]] void RedrawMainMenu(App& app);

// Start-up steps, then the main menu until the operator quits. Returns the exit status.
int RunProgram(App& app);
void StartUp(App& app);
void RunMainMenu(App& app, Entry entry);

}  // namespace parvelt
