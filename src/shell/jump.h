// Leaving whatever runs for the main menu. A trap deep inside a step abandons the step by throwing
// MenuJump; only the main loop catches it, and restarts the menu at the entry it names. Open files
// and the printer are RAII objects, so an abandoned routine closes what it opened.
#pragma once

#include "shell/app.h"

namespace parvelt {

enum class MenuEntry { kEnter, kRedraw };

struct MenuJump {
  MenuEntry entry;
};

[[noreturn]] void EnterMainMenu(App& app);
[[noreturn]] void RedrawMainMenu(App& app);

}  // namespace parvelt
