// The real terminal, driven through ncurses.
#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/terminal.h"

namespace parvelt {

// Takes over the terminal until destroyed, which restores it. Deadlines are read on the clock.
std::unique_ptr<Terminal> MakeCursesTerminal(const Clock& clock);

}  // namespace parvelt
