// What the program needs of a terminal: it hands over the console model to show and takes back
// decoded keys. The real one is curses_terminal.h beside it, the only code that knows ncurses;
// the escape sequences are decoded by keydecoder.h. Tests use a fake.
#pragma once

#include <cstdint>
#include <vector>

#include "model/console.h"
#include "model/key.h"

namespace parvelt {

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Brings the real screen up to date with the model (only what changed is sent).
  virtual void Show(const Screen& screen) = 0;
  virtual void Bell() = 0;
  // Keys that arrive until the monotonic deadline in ms (-1: no limit). Returns at once with the
  // keys already there, and empty when the deadline passes or a signal arrives. A byte that no
  // key could have sent comes as kRefusedKey, a letter code page 437 lacks as a LetterKey.
  virtual std::vector<Key> Wait(int64_t deadlineMs) = 0;
};

}  // namespace parvelt
