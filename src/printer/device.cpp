// A device or a plain file as the printer: a kernel printer device (/dev/usb/lp0), a serial port
// or other terminal line (put in raw mode, terminal_line.cpp), a FIFO, or a printer file that is
// appended to and created when its folder exists. A device gets every line as its own write, so
// that a fault is reported by the line it stops; a kernel printer device is told to fail on out
// of paper and off line (LPABORT) instead of waiting for ever. A plain file never keeps the program
// waiting, so the lines of a log printout to one are gathered and written kFileBlock at a time on
// a thread of their own while the next block is made (files/write_behind.h): a printout of a large
// log is a few thousand writes, not one a line, and the kernel's copy of them runs beside the
// reading of the log. A failed write is seen at the next hand-over of a block, or at Flush and
// Close, which wait for every byte; its report is the next Write's.
#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/errors.h"
#include "files/names.h"
#include "files/write_behind.h"
#include "printer/printer.h"
#include "printer/targets.h"

namespace parvelt {

namespace {

// A write to a plain file that failed for want of room: a full disk is no printer out of paper,
// and no one frees it while the job runs.
bool IsDiskFull(int err) { return err == ENOSPC || err == EDQUOT; }

class FilePrinter : public PrinterDevice {
 public:
  FilePrinter(Clock& clock, int fd, int stallLimitMs, PrintJob job)
      : clock_(clock), fd_(fd), stallLimitMs_(stallLimitMs), queueRequest_(QueueRequest(fd)) {
    struct stat st {};
    plainFile_ = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Only the log printout is long enough to gain from large writes; labels go a line at a time.
    if (plainFile_ && job == PrintJob::kLog)
      behind_ = std::make_unique<WriteBehind>(fd, kFileBlock);
    if (isatty(fd)) raw_ = std::make_unique<RawMode>(fd);
  }
  ~FilePrinter() override {
    behind_.reset();
    raw_.reset();
    if (fd_ >= 0) close(fd_);
  }

 private:
  // Two of them, one being written while the other is made: a megabyte took 20% less time than
  // 256 KiB for a printout of a million records.
  static constexpr size_t kFileBlock = 1024 * 1024;

  ErrorCode Send(std::string_view bytes) override {
    if (!behind_) return SendNow(bytes);
    if (!behind_->Good()) return Failed();
    behind_->Append(bytes);
    return behind_->Good() ? kOk : Failed();
  }
  char* RoomBack(size_t size) override {
    // A failure seen at a hand-over is for the next Write to report.
    if (!behind_ || !behind_->Good() || behind_->Gathered() + size >= kFileBlock) return nullptr;
    room_ = behind_->Room(size);
    return room_;
  }
  void KeptBack(size_t size) override { behind_->Commit(room_ + size); }
  ErrorCode SendKept() override {
    if (!behind_) return kOk;
    return behind_->Finish() == 0 ? kOk : Failed();
  }
  // The code of the write that failed. A full disk drops the rest of the job; any other failure
  // is reported once for the block it lost, and the next block is tried afresh.
  ErrorCode Failed() {
    const int err = behind_->Finish();
    if (IsDiskFull(err)) return Drop(kDiskFull);
    behind_ = std::make_unique<WriteBehind>(fd_, kFileBlock);
    return PrinterErrorCode(err);
  }
  ErrorCode SendNow(std::string_view bytes) {
    const int err =
        SendAll(clock_, fd_, queueRequest_, bytes, stallLimitMs_, wait_,
                [this](const char* data, size_t size) { return write(fd_, data, size); });
    if (err == 0) return kOk;
    if (plainFile_ && IsDiskFull(err)) return Drop(kDiskFull);
    // The reader of a FIFO or pipe is gone: nothing written after it arrives anywhere.
    if (err == EPIPE || err == ECONNRESET) return Drop(kPrinterFault);
    return PrinterErrorCode(err);
  }
  ErrorCode End() override {
    behind_.reset();
    raw_.reset();
    const int rc = close(fd_);
    fd_ = -1;
    if (rc == 0) return kOk;
    return plainFile_ && IsDiskFull(errno) ? kDiskFull : PrinterErrorCode(errno);
  }

  Clock& clock_;
  int fd_;
  int stallLimitMs_;
  unsigned long queueRequest_;
  bool plainFile_ = false;
  // The lines of a log printout to a plain file, written behind; null for any other job.
  std::unique_ptr<WriteBehind> behind_;
  char* room_ = nullptr;  // the last room given
  std::unique_ptr<RawMode> raw_;
};

bool IsDevicePath(const std::string& path) { return path.rfind("/dev/", 0) == 0; }

}  // namespace

ErrorCode OpenPath(const std::string& path, Clock& clock, std::unique_ptr<PrinterDevice>& out,
                   int stallLimitMs, PrintJob job) {
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  // A missing device is a printer that is not there; a missing plain file is started afresh.
  if (!exists && IsDevicePath(path)) return kPathNotFound;
  int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if (!exists || !S_ISCHR(st.st_mode)) flags |= O_APPEND | O_CREAT;
  int fd = open(path.c_str(), flags, kNewFileMode);
  if (fd < 0) return PrinterErrorCode(errno);
  if (fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && !isatty(fd)) {
    // On a kernel printer device, make out of paper and off line fail instead of waiting for ever.
    ioctl(fd, LPABORT, 1);
  }
  out = std::make_unique<FilePrinter>(clock, fd, stallLimitMs, job);
  return kOk;
}

std::string DefaultPrinterPath() {
  struct stat st;
  return stat("/dev/usb/lp0", &st) == 0 ? "/dev/usb/lp0" : "/dev/lp0";
}

}  // namespace parvelt
