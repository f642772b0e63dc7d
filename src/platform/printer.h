// The printer adapter. The target is a path (a kernel printer device such as /dev/usb/lp0, or a
// plain file, which is appended to and created when its folder exists), or "lp" / "lp:QUEUE" for
// a CUPS queue, fed through `lp -o raw [-d QUEUE]` on its standard input. An empty target means
// /dev/usb/lp0 when it exists, else /dev/lp0. Writes go straight to the device, so every byte has
// been handed over when Close returns. Failures come back as the program's error codes: 76 for a
// target that is not there, 24 time-out (no progress for the stall limit), 25 fault, 27 out of
// paper, 68 when lp cannot be started or does not end well.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace parvelt {

inline constexpr int kPrinterStallMs = 10'000;

class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  static int Open(const std::string& target, std::unique_ptr<PrinterDevice>& out,
                  int stallLimitMs = kPrinterStallMs);
  virtual int Write(std::string_view bytes) = 0;
  virtual int Close() = 0;
};

// The device an empty target stands for.
std::string DefaultPrinterPath();

}  // namespace parvelt
