// Start-up and the main menu, the program's one loop.
#pragma once

#include "shell/app.h"
#include "shell/jump.h"

namespace parvelt {

// Start-up steps, then the main menu until the operator quits. Returns the exit status.
int RunProgram(App& app);
void StartUp(App& app);
// Returns when the operator quits; a MenuJump leaves it for RunProgram, which enters it again.
void RunMainMenu(App& app, MenuEntry entry);

}  // namespace parvelt
