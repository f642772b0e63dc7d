/*
 * Both functions throw, so the caller's remaining steps never run.
 */
#include "shell/jump.h"

namespace parvelt {

void EnterMainMenu(App&) { throw MenuJump{MenuEntry::kEnter}; }
void RedrawMainMenu(App&) { throw MenuJump{MenuEntry::kRedraw}; }

}  // namespace parvelt
