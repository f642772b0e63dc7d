// The one error handler: every failed file, printer or command step lands here with its code.
#pragma once

#include "shell/app.h"

namespace parvelt {

// Shows what the code, ErrorContext and ResumePoint call for; returns to continue after the failed
// step, or leaves through EnterMainMenu or RedrawMainMenu.
void ErrorTrap(App& app, int code);

}  // namespace parvelt
