// Inside the printer room: the sending helpers every target shares, and the targets that live in
// files of their own (a network printer, a label printer's language).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "printer/printer.h"

namespace parvelt {

inline constexpr std::string_view kSocketScheme = "socket://";

// How long the caller may wait before the program wants to run again.
int WaitSlice(const PrinterWait& wait, int64_t capMs);
// The ioctl by which a descriptor tells how many bytes it still holds for the other side.
unsigned long QueueRequest(int fd);
// Sends all bytes through a non-blocking descriptor; 0, or the errno (ETIMEDOUT for the stall).
int SendAll(Clock& clock, int fd, unsigned long queueRequest, std::string_view bytes,
            int stallLimitMs, const PrinterWait& wait,
            const std::function<ssize_t(const char*, size_t)>& send);

// "socket://HOST[:PORT]": raw TCP, port 9100 when none is given.
int OpenSocket(const std::string& target, Clock& clock, std::unique_ptr<PrinterDevice>& out,
               int stallLimitMs);
// "zpl:TARGET" and "epl:TARGET": each label as one label of that language, sent to TARGET.
int OpenLabelLanguage(const std::string& target, Clock& clock, std::unique_ptr<PrinterDevice>& out,
                      int stallLimitMs, PrintJob job);

}  // namespace parvelt
