// The base of every printer target: the choice of the kind of target by its text, and the one
// loop that sends a job's bytes. Every target's descriptor is non-blocking, so that a printer off
// line or a reader that stops taking bytes cannot hang the program: the loop writes what the
// descriptor takes, polls for room between, calls the program back while it waits (its screen
// stays current, F9 is seen), and gives up only when nothing has moved for the stall limit. A
// pipe frees room a page at a time, so the queue the kernel holds for the reader going down counts
// as progress too: a slow but steady reader is no time-out.
#include "printer/printer.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/io.h"
#include "printer/targets.h"

namespace parvelt {

namespace {

constexpr int kIdleSliceMs = 100;  // the longest poll when nobody waits to be called back

}  // namespace

int WaitSlice(const PrinterWait& wait, int64_t capMs) {
  const int64_t slice = wait ? std::max(1, wait()) : kIdleSliceMs;
  return static_cast<int>(std::clamp<int64_t>(std::min(slice, capMs), 0, kIdleSliceMs));
}

unsigned long QueueRequest(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return 0;
  if (S_ISFIFO(st.st_mode)) return FIONREAD;
  if (S_ISSOCK(st.st_mode) || isatty(fd)) return TIOCOUTQ;
  return 0;
}

int SendAll(Clock& clock, int fd, unsigned long queueRequest, std::string_view bytes,
            int stallLimitMs, const PrinterWait& wait,
            const std::function<ssize_t(const char*, size_t)>& send) {
  size_t done = 0;
  int64_t progress = clock.NowMs();
  int queued = -1;  // the bytes the descriptor held at the last look; -1 after a write
  while (done < bytes.size()) {
    const ssize_t n = Restarted([&] { return send(bytes.data() + done, bytes.size() - done); });
    if (n > 0) {
      done += static_cast<size_t>(n);
      progress = clock.NowMs();
      queued = -1;
      continue;
    }
    if (n == 0) return EIO;
    if (errno != EAGAIN) return errno;
    // A pipe frees room for the writer a page at a time: a reader taking 200 bytes a second
    // would let no write through for 20 seconds. The queue going down is its progress.
    int holds = 0;
    if (queueRequest != 0 && ioctl(fd, queueRequest, &holds) == 0) {
      if (queued >= 0 && holds < queued) progress = clock.NowMs();
      queued = holds;
    }
    const int64_t left = stallLimitMs - (clock.NowMs() - progress);
    if (left <= 0) return ETIMEDOUT;
    pollfd p{fd, POLLOUT, 0};
    clock.Poll(&p, 1, WaitSlice(wait, left));
    // Some printer drivers report ready at once; do not spin on them.
    clock.Poll(nullptr, 0, 2);
  }
  return 0;
}

namespace {

// Only a network printer keeps the program waiting while it opens.
ErrorCode OpenTarget(const std::string& target, Clock& clock, std::unique_ptr<PrinterDevice>& out,
                     int stallLimitMs, PrintJob job, const PrinterWait& wait) {
  if (IsLabelLanguageTarget(target))
    return OpenLabelLanguage(target, clock, out, stallLimitMs, job, wait);
  if (target.rfind(kSocketScheme, 0) == 0)
    return OpenSocket(target, clock, out, stallLimitMs, wait);
  if (IsQueueTarget(target, "lp") || IsQueueTarget(target, "cups"))
    return OpenLp(target, job, clock, out, stallLimitMs);
  return OpenPath(target.empty() ? DefaultPrinterPath() : target, clock, out, stallLimitMs, job);
}

}  // namespace

ErrorCode PrinterDevice::Open(const std::string& target, Clock& clock,
                              std::unique_ptr<PrinterDevice>& out, int stallLimitMs, PrintJob job,
                              const PrinterWait& wait) {
  const ErrorCode code = OpenTarget(target, clock, out, stallLimitMs, job, wait);
  if (out) out->SetWait(wait);
  return code;
}

}  // namespace parvelt
