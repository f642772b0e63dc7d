#include "files/log_appender.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/errors.h"
#include "files/file_lock.h"
#include "files/io.h"
#include "files/names.h"
#include "files/text_reader.h"

namespace parvelt {

namespace {

constexpr off_t kTailWindow = 128;
constexpr off_t kLineWindow = 4096;  // far longer than any record the program writes

// Where an append goes and what must be done first.
struct AppendPlan {
  off_t position;    // the first Ctrl-Z of the last 128 bytes, else the end
  std::string tail;  // the bytes from there to the end
  bool cut = false;  // the text ends in a record cut short: position is the start of its line
  std::string lead;  // a line end the record needs before it
};

// The end of the text in the window: a Ctrl-Z of the last 128 bytes, else the window's end.
size_t PlanEnd(const std::string& window, off_t start, AppendPlan& plan) {
  plan.position = start + static_cast<off_t>(window.size());
  const size_t searchFrom = window.size() - std::min<size_t>(window.size(), kTailWindow);
  const size_t end = window.find(kCtrlZ, searchFrom);
  if (end == std::string::npos) return window.size();
  plan.tail = window.substr(end);
  plan.position = start + static_cast<off_t>(end);
  return end;
}

// Every record ends with CR LF, so text that does not is either a line written outside the program
// or what is left of an append that was killed half-way: a write is copied into the file a page at
// a time, and SIGKILL or a power cut can fall between pages. Glued to that, the new record would
// become part of the old line and every later record would be read some items off. A remnant by
// the caller's rule is cut off; any other line is kept and the record goes on a new line.
AppendPlan PlanAppend(int fd, off_t size, TornRecordRule isTorn) {
  const off_t start = std::max<off_t>(0, size - kLineWindow);
  std::string window(static_cast<size_t>(size - start), '\0');
  ssize_t n = Restarted([&] { return pread(fd, window.data(), window.size(), start); });
  window.resize(n > 0 ? static_cast<size_t>(n) : 0);
  AppendPlan plan;
  const std::string_view text = std::string_view(window).substr(0, PlanEnd(window, start, plan));
  if (text.empty() || text.back() == '\n') return plan;
  const size_t lineEnd = text.rfind('\n');
  if (lineEnd == std::string_view::npos && start > 0) {
    plan.lead = "\r\n";  // a line longer than any record: not one of ours
    return plan;
  }
  const size_t lineStart = lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
  const std::string_view line = text.substr(lineStart);
  if (line.find(kCtrlZ) != std::string_view::npos) return plan;  // past the readers' end anyway
  if (isTorn(line)) {
    plan.cut = true;
    plan.position = start + static_cast<off_t>(lineStart);
    plan.tail.clear();
  } else {
    plan.lead = line.back() == '\r' ? "\n" : "\r\n";
  }
  return plan;
}

}  // namespace

LogAppender::LogAppender(std::string dir, std::string name, TornRecordRule isTorn, Clock& clock)
    : dir_(std::move(dir)), name_(std::move(name)), isTorn_(isTorn), clock_(clock) {}

LogAppender::~LogAppender() {
  if (fd_ >= 0) close(fd_);
}

ErrorCode LogAppender::Open(const std::string& dir, std::string_view name, TornRecordRule isTorn,
                            Clock& clock, std::unique_ptr<LogAppender>& out) {
  std::unique_ptr<LogAppender> appender(new LogAppender(dir, std::string(name), isTorn, clock));
  if (const ErrorCode code = appender->Prepare()) return code;
  out = std::move(appender);
  return kOk;
}

// Opens the file as it is named now. O_NONBLOCK keeps the open of a FIFO from waiting for a
// reader; a FIFO, a socket or a block device as the log is refused at once.
ErrorCode LogAppender::OpenNamed() {
  std::string target = FindName(dir_, name_);
  if (target.empty()) target = name_;
  path_ = DataPath(dir_, target);
  fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, kNewFileMode);
  if (fd_ < 0) return CreateErrorCode(errno);
  struct stat st {};
  if (fstat(fd_, &st) != 0) return FileErrorCode(errno);
  if (S_ISDIR(st.st_mode)) return kPathAccessError;
  device_ = S_ISCHR(st.st_mode);
  if (!S_ISREG(st.st_mode) && !device_) return kDeviceUnavailable;
  if (device_) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  return kOk;
}

// Takes the log's lock and finds, under it, where the next record goes. A log that another
// station renamed (archived) or deleted while this one waited is opened again by its name.
ErrorCode LogAppender::Prepare() {
  for (;;) {
    if (fd_ < 0) {
      if (const ErrorCode code = OpenNamed()) return Drop(code);
    }
    if (device_) return kOk;  // a device is written as it comes: no position, no lock
    if (const ErrorCode code = LockWholeFile(fd_, clock_)) return Drop(code);
    if (StillNamed(fd_, path_)) break;
    Drop(kOk);
  }
  locked_ = true;
  struct stat st {};
  if (fstat(fd_, &st) != 0) return Release(FileErrorCode(errno));
  off_t size = st.st_size;
  AppendPlan plan = PlanAppend(fd_, size, isTorn_);
  if (plan.cut) {
    if (ftruncate(fd_, plan.position) != 0 || fsync(fd_) != 0) return Release(FileErrorCode(errno));
    size = plan.position;
  }
  position_ = plan.position;
  originalSize_ = size;
  tail_ = std::move(plan.tail);
  lead_ = std::move(plan.lead);
  return kOk;
}

ErrorCode LogAppender::Drop(ErrorCode code) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  return code;
}

ErrorCode LogAppender::Release(ErrorCode code) {
  if (locked_) UnlockWholeFile(fd_);
  locked_ = false;
  return code;
}

// A device (the log linked to /dev/null) takes a plain write; it cannot be flushed, and its
// refusal to be is no failure.
ErrorCode LogAppender::WriteDevice(std::string_view bytes) const {
  const size_t written = WriteAll(fd_, bytes);
  if (written < bytes.size()) return FileErrorCode(errno);
  if (fsync(fd_) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS) {
    return FileErrorCode(errno);
  }
  return kOk;
}

// The lock is held from the look for the end until the record is on the disk, and given back
// before any failure is reported, so no station waits while an operator reads an error.
ErrorCode LogAppender::Write(std::string_view bytes) {
  if (fd_ < 0) return kChannelNotOpen;
  if (device_) return WriteDevice(bytes);
  if (!locked_) {
    if (const ErrorCode code = Prepare()) return code;
  }
  // The line end an unfinished last line needs goes in the same write as the record.
  const std::string joined = lead_.empty() ? std::string() : lead_ + std::string(bytes);
  if (!lead_.empty()) bytes = joined;
  const size_t written = WriteAll(fd_, bytes, position_);
  if (written < bytes.size() || fsync(fd_) != 0) return Release(Undo(written));
  lead_.clear();
  position_ += static_cast<off_t>(written);
  originalSize_ = std::max(originalSize_, position_);
  tail_.erase(0, std::min(tail_.size(), written));
  return Release(kOk);
}

// Puts back what a failed append overwrote and drops what it added beyond the old end.
ErrorCode LogAppender::Undo(size_t written) {
  const ErrorCode code = FileErrorCode(errno);
  if (written > 0) {
    // As much as can be put back is; the failure reported is the append's own.
    static_cast<void>(WriteAll(
        fd_, std::string_view(tail_).substr(0, std::min(written, tail_.size())), position_));
    if (position_ + static_cast<off_t>(written) > originalSize_) {
      if (ftruncate(fd_, originalSize_) != 0) return code;
    }
    fsync(fd_);
  }
  return code;
}

ErrorCode LogAppender::Close() {
  if (fd_ < 0) return kOk;
  const ErrorCode code = close(fd_) != 0 ? FileErrorCode(errno) : kOk;
  fd_ = -1;
  return code;
}

}  // namespace parvelt
