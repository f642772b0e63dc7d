// The real terminal, driven through ncurses.
#pragma once

#include <memory>
#include <stdexcept>

#include "base/clock.h"
#include "terminal/terminal.h"

namespace parvelt {

// The terminal cannot be driven at all (not a terminal, an unknown TERM, no cursor addressing);
// raised before the screen is touched.
struct TerminalRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Takes over the terminal until destroyed, which restores it. Deadlines are read on the clock.
std::unique_ptr<Terminal> MakeCursesTerminal(const Clock& clock);

}  // namespace parvelt
