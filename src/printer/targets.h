// What the printer targets share and the room keeps to itself: the one loop that sends a job's
// bytes through a non-blocking descriptor (printer.cpp), and the opening of each kind of target,
// which PrinterDevice::Open picks by the target's text. Not for use outside src/printer/.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/errors.h"
#include "printer/printer.h"

namespace parvelt {

// How long the caller may wait before the program wants to run again: the wait's own answer, cut
// to capMs and to the longest poll when nobody waits to be called back.
int WaitSlice(const PrinterWait& wait, int64_t capMs);

// The ioctl by which a descriptor tells how many bytes it still holds for the other side: a pipe
// or FIFO its unread bytes, a socket or a terminal line its unsent ones; 0 when it tells none.
unsigned long QueueRequest(int fd);

// Sends all bytes through a non-blocking descriptor, giving up when nothing moves for the stall
// limit: a printer that is off line must not hang the program. While the device keeps it waiting
// the program is called back, so its screen stays current and F9 is seen. Returns 0 when all went,
// else the errno: ETIMEDOUT for the stall, EIO for a write that took nothing.
// queueRequest is the descriptor's QueueRequest, found once a job (a printout makes a write a
// line).
int SendAll(Clock& clock, int fd, unsigned long queueRequest, std::string_view bytes,
            int stallLimitMs, const PrinterWait& wait,
            const std::function<ssize_t(const char*, size_t)>& send);

// A terminal line's output processing off for as long as this lives (terminal_line.cpp).
class RawMode {
 public:
  explicit RawMode(int fd);
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

 private:
  int fd_;
  std::optional<termios> saved_;
};

// A device or a plain file by its path (device.cpp).
[[nodiscard]] ErrorCode OpenPath(const std::string& path, Clock& clock,
                                 std::unique_ptr<PrinterDevice>& out, int stallLimitMs,
                                 PrintJob job);
// Whether the target names a queue of the kind ("lp" or "cups"), with or without ":QUEUE".
bool IsQueueTarget(const std::string& target, std::string_view kind);
// A CUPS queue through lp, started for the job (lp_queue.cpp).
[[nodiscard]] ErrorCode OpenLp(const std::string& target, PrintJob job, Clock& clock,
                               std::unique_ptr<PrinterDevice>& out, int stallLimitMs);

inline constexpr std::string_view kSocketScheme = "socket://";
// "socket://HOST[:PORT]": raw TCP, port 9100 when none is given (socket_target.cpp).
// The connect calls wait back as the job's writes do.
[[nodiscard]] ErrorCode OpenSocket(const std::string& target, Clock& clock,
                                   std::unique_ptr<PrinterDevice>& out, int stallLimitMs,
                                   const PrinterWait& wait);
// "zpl:TARGET" and "epl:TARGET": each label as one label of that language, sent to TARGET
// (label_language.cpp).
[[nodiscard]] ErrorCode OpenLabelLanguage(const std::string& target, Clock& clock,
                                          std::unique_ptr<PrinterDevice>& out, int stallLimitMs,
                                          PrintJob job, const PrinterWait& wait);

}  // namespace parvelt
