// Placeholder until the ncurses adapter lands.
#include <stdexcept>

#include "platform/terminal.h"

namespace parvelt {

std::unique_ptr<Terminal> MakeCursesTerminal() {
  throw std::runtime_error("terminal not built yet");
}

}  // namespace parvelt
