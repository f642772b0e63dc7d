#include "platform/log_appender.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/errors.h"
#include "platform/item_reader.h"
#include "platform/names.h"

namespace parvelt {

namespace {

constexpr off_t kTailWindow = 128;
constexpr off_t kLineWindow = 4096;  // far longer than any record the program writes

// Writes all bytes at the offset; returns how many made it, errno set when short.
size_t WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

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
  ssize_t n = pread(fd, window.data(), window.size(), start);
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

LogAppender::LogAppender(int fd, off_t position) : fd_(fd), position_(position) {}

LogAppender::~LogAppender() {
  if (fd_ >= 0) close(fd_);
}

int LogAppender::Open(const std::string& dir, std::string_view name, TornRecordRule isTorn,
                      std::unique_ptr<LogAppender>& out) {
  std::string target = FindName(dir, name);
  if (target.empty()) target = name;
  int fd = open(DataPath(dir, target).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return FileErrorCode(errno);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int code = FileErrorCode(errno);
    close(fd);
    return code;
  }
  off_t size = S_ISREG(st.st_mode) ? st.st_size : 0;
  AppendPlan plan = PlanAppend(fd, size, isTorn);
  if (plan.cut) {
    if (ftruncate(fd, plan.position) != 0 || fsync(fd) != 0) {
      const int code = FileErrorCode(errno);
      close(fd);
      return code;
    }
    size = plan.position;
  }
  out.reset(new LogAppender(fd, plan.position));
  out->originalSize_ = size;
  out->tail_ = std::move(plan.tail);
  out->lead_ = std::move(plan.lead);
  return kOk;
}

int LogAppender::Write(std::string_view bytes) {
  if (fd_ < 0) return kChannelNotOpen;
  // The line end an unfinished last line needs goes in the same write as the record.
  const std::string joined = lead_.empty() ? std::string() : lead_ + std::string(bytes);
  if (!lead_.empty()) bytes = joined;
  const size_t written = WriteAllAt(fd_, bytes, position_);
  if (written < bytes.size() || fsync(fd_) != 0) return Undo(written);
  lead_.clear();
  position_ += static_cast<off_t>(written);
  originalSize_ = std::max(originalSize_, position_);
  tail_.erase(0, std::min(tail_.size(), written));
  return kOk;
}

// Puts back what a failed append overwrote and drops what it added beyond the old end.
int LogAppender::Undo(size_t written) {
  const int code = FileErrorCode(errno);
  struct stat st;
  if (written > 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
    WriteAllAt(fd_, std::string_view(tail_).substr(0, std::min(written, tail_.size())), position_);
    if (position_ + static_cast<off_t>(written) > originalSize_) {
      if (ftruncate(fd_, originalSize_) != 0) return code;
    }
    fsync(fd_);
  }
  return code;
}

int LogAppender::Close() {
  if (fd_ < 0) return kOk;
  const int code = close(fd_) != 0 ? FileErrorCode(errno) : kOk;
  fd_ = -1;
  return code;
}

}  // namespace parvelt
