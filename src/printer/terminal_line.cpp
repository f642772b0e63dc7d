// A terminal line as the printer (a serial port, a pty). It prints the bytes as given only with
// its output processing off (else every LF gains a CR); its echo, line editing, signals and input
// translation go off with it, as for any line in raw mode. The line's speed, parity and flow
// control are the administrator's and stay as set, and the settings found are put back when the
// job ends: bytes already written have been through the settings in force when they were written.
#include <termios.h>

#include "printer/targets.h"

namespace parvelt {

RawMode::RawMode(int fd) : fd_(fd) {
  termios saved;
  if (tcgetattr(fd, &saved) != 0) return;
  saved_ = saved;
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tcsetattr(fd, TCSANOW, &raw);
}

RawMode::~RawMode() {
  if (saved_) tcsetattr(fd_, TCSANOW, &*saved_);
}

}  // namespace parvelt
