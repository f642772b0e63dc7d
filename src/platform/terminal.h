// The boundary between the program and the real terminal. The program hands over the console
// model to show and takes back decoded keys; only terminal.cpp knows ncurses and escape codes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "shell/console.h"

namespace parvelt {

// A key as the PC keyboard reports it: an ordinary character (code 1..255), or an extended key
// (code 0) with its scan code.
struct Key {
  uint8_t code = 0;
  uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

inline constexpr uint8_t kScanF1 = 59;
inline constexpr uint8_t kScanF3 = 61;
inline constexpr uint8_t kScanF5 = 63;
inline constexpr uint8_t kScanF6 = 64;
inline constexpr uint8_t kScanF9 = 67;

constexpr Key CharKey(uint8_t code) { return Key{code, 0}; }
constexpr Key ExtendedKey(uint8_t scan) { return Key{0, scan}; }

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Brings the real screen up to date with the model (only what changed is sent).
  virtual void Show(const Screen& screen) = 0;
  virtual void Bell() = 0;
  // Keys that arrive until the monotonic deadline in ms (-1: no limit). Returns at once with the
  // keys already there, and empty when the deadline passes or a signal arrives.
  virtual std::vector<Key> Wait(int64_t deadlineMs) = 0;
};

// Set by the SIGTERM, SIGHUP and SIGQUIT handlers; the program unwinds and exits with 128 + it.
int PendingSignal();
void InstallSignalHandlers();

// The real terminal (ncurses); restores the terminal when destroyed.
std::unique_ptr<Terminal> MakeCursesTerminal();

}  // namespace parvelt
