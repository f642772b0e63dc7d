// The printer adapter: one interface, and a file a kind of target behind it (device.cpp for a
// device or a file, terminal_line.cpp for a serial port's raw mode, lp_queue.cpp for the CUPS
// queues, with lp_messages.cpp and rendered_text.cpp), so that a new kind of target is a new file
// and one line of PrinterDevice::Open. The target is a path (a kernel printer device such as
// /dev/usb/lp0, a serial port or other terminal device, or a plain file, which is appended to and
// created when its folder exists), "lp" / "lp:QUEUE" for a CUPS queue fed the printer's own bytes
// through `lp -o raw [-d QUEUE]`, or "cups" / "cups:QUEUE" for a queue that renders the text
// itself (any laser, inkjet or PDF printer CUPS drives): one 5 x 3 inch page a label, the log on
// landscape letter pages. An empty target means /dev/usb/lp0 when it exists, else /dev/lp0.
// Writes go straight to a device, so that a fault is met by the line that meets it; a log
// printout to a plain file is written in large writes, on Flush and at the latest on Close, so
// every byte has been handed over when Close returns. Failures come back as the program's error
// codes: 76 for a target that is not there (a missing queue, no default queue, no lp, no
// scheduler), 24 time-out (no progress for the stall limit; a reader that takes the bytes,
// however slowly, is progress), 25 fault (a reader that went away), 27 out of paper, 61 disk full
// (a printer file), 70 not allowed, 68 for any other refusal by lp.
//
// A fault that cannot clear while the job runs (the reader gone, a printer file's disk full, lp
// given up) is reported once: the rest of the job is dropped, its writes and the close send nothing
// and return kOk, and Dropped() says so. A fault the operator can mend (out of paper, off line)
// is reported by every write it stops, so that the job goes on once it is mended.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/errors.h"

namespace parvelt {

inline constexpr int kPrinterStallMs = 10'000;

// What is being printed: CUPS lays the two out on different pages.
enum class PrintJob { kLabels, kLog };

// Called while the device keeps the program waiting; returns the longest time in ms to wait before
// calling it again.
using PrinterWait = std::function<int()>;

class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  // The stall limit and every wait of the job read the clock. wait is called back while the job
  // keeps the program waiting, from the opening on (a network printer being connected to); it
  // is the device's wait for the rest of the job.
  [[nodiscard]] static ErrorCode Open(const std::string& target, Clock& clock,
                                      std::unique_ptr<PrinterDevice>& out,
                                      int stallLimitMs = kPrinterStallMs,
                                      PrintJob job = PrintJob::kLabels,
                                      const PrinterWait& wait = {});
  [[nodiscard]] ErrorCode Write(std::string_view bytes) {
    if (pending_ != kOk) return std::exchange(pending_, kOk);
    return dropped_ ? kOk : Send(bytes);
  }
  // Takes bytes as Write would take them a line at a time, where that is sure to send nothing and
  // so to fail nothing: the target only keeps them back. False: nothing is taken, and the bytes
  // are for Write.
  [[nodiscard]] bool Keep(std::string_view bytes) {
    char* room = KeepRoom(bytes.size());
    if (room == nullptr) return false;
    std::copy(bytes.begin(), bytes.end(), room);
    Kept(bytes.size());
    return true;
  }
  // The same without a copy: room for up to size bytes, which the caller writes there and then
  // gives with Kept (the room is good until then, and until the next call on the printer); null
  // where Keep would refuse that many. A room not given with Kept takes nothing.
  char* KeepRoom(size_t size) { return pending_ == kOk && !dropped_ ? RoomBack(size) : nullptr; }
  void Kept(size_t size) { KeptBack(size); }
  // Hands over what Write has kept back (a plain file takes a log printout in large writes); a
  // failure is returned by the next Write or by Close.
  void Flush() {
    if (!dropped_ && pending_ == kOk) pending_ = SendKept();
  }
  [[nodiscard]] ErrorCode Close() {
    ErrorCode code = std::exchange(pending_, kOk);
    if (code == kOk && !dropped_) code = SendKept();
    const ErrorCode end = End();
    if (code != kOk) return code;
    return dropped_ ? kOk : end;
  }
  // The 18 lines written since the last label's end make one label; its Ship-To postal code is
  // for a label language's barcode. A target that prints lines as they come takes no notice.
  [[nodiscard]] ErrorCode EndLabel(std::string_view postalCode) {
    if (pending_ != kOk) return std::exchange(pending_, kOk);
    return dropped_ ? kOk : LabelEnds(postalCode);
  }
  // Whether the target takes the job whole at its end, as a queue does: a job that failed has
  // none of its labels printed, however much of it was written.
  virtual bool JobAtEnd() const { return false; }
  // Whether a fault that cannot clear has ended the job: what is written after it is dropped.
  bool Dropped() const { return dropped_; }
  void SetWait(PrinterWait wait) { wait_ = std::move(wait); }

 protected:
  virtual ErrorCode Send(std::string_view bytes) = 0;
  // Sends what Send has kept back; a target that keeps nothing has nothing to send.
  virtual ErrorCode SendKept() { return kOk; }
  // Room for bytes to keep back when Send would only keep that many, and the taking of what was
  // written there; a target that keeps nothing gives no room.
  virtual char* RoomBack(size_t) { return nullptr; }
  virtual void KeptBack(size_t) {}
  // Makes the lines kept since the last label's end into one label and sends it.
  virtual ErrorCode LabelEnds(std::string_view) { return kOk; }
  // Hands over the job's end (closes the device, waits for lp); called once, dropped or not.
  virtual ErrorCode End() = 0;
  // Reports the fault once and drops the rest of the job.
  ErrorCode Drop(ErrorCode code) {
    dropped_ = true;
    return code;
  }

  PrinterWait wait_;

 private:
  bool dropped_ = false;
  ErrorCode pending_ = kOk;  // a failure of Flush, not yet returned
};

// Whether the target is a label printer's language ("zpl:..." or "epl:..."), which prints labels
// and nothing else.
bool IsLabelLanguageTarget(std::string_view target);

// The device an empty target stands for.
std::string DefaultPrinterPath();

// The arguments lp is started with for a target ("lp", "lp:Q", "cups", "cups:Q") and a job.
std::vector<std::string> LpArguments(const std::string& target, PrintJob job);
// The code of a failed lp run by its message (stderr, English); nothing written means an empty
// job, which is no failure.
[[nodiscard]] ErrorCode LpFailureCode(std::string_view message, bool wroteAnything);
// The printer's bytes as text for a rendering queue: code page 437 to UTF-8, the dot-matrix
// control codes dropped; line ends and form feeds kept (base/cp437.h, Cp437Controls::kLayoutOnly).
std::string RenderableText(std::string_view bytes);

}  // namespace parvelt
