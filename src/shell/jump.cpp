/*
 * Each function throws its own menu entry, so neither returns.
 */
#include "shell/jump.h"

namespace parvelt {

void EnterMainMenu(App&) { throw MenuJump{Entry::Enter}; }
void RedrawMainMenu(App&) { throw MenuJump{Entry::Redraw}; }

}  // namespace parvelt
