#include "printer/printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "base/cp437.h"
#include "base/errors.h"
#include "files/io.h"
#include "files/names.h"
#include "files/write_behind.h"
#include "printer/more_targets.h"

extern char** environ;

namespace parvelt {

namespace {

constexpr int kIdleSliceMs = 100;  // the longest poll when nobody waits to be called back

// A write to a plain file that failed for want of room: a full disk is no printer out of paper,
// and no one frees it while the job runs.
bool IsDiskFull(int err) { return err == ENOSPC || err == EDQUOT; }

}  // namespace

// How long the caller may wait before the program wants to run again.
int WaitSlice(const PrinterWait& wait, int64_t capMs) {
  const int64_t slice = wait ? std::max(1, wait()) : kIdleSliceMs;
  return static_cast<int>(std::clamp<int64_t>(std::min(slice, capMs), 0, kIdleSliceMs));
}

// The ioctl by which a descriptor tells how many bytes it still holds for the other side: a pipe
// or FIFO its unread bytes, a socket or a terminal line its unsent ones; 0 when it tells none.
unsigned long QueueRequest(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return 0;
  if (S_ISFIFO(st.st_mode)) return FIONREAD;
  if (S_ISSOCK(st.st_mode) || isatty(fd)) return TIOCOUTQ;
  return 0;
}

// Sends all bytes through a non-blocking descriptor, giving up when nothing moves for the stall
// limit: a printer that is off line must not hang the program. While the device keeps it waiting
// the program is called back, so its screen stays current and F9 is seen. Returns 0 when all went,
// else the errno: ETIMEDOUT for the stall, EIO for a write that took nothing.
// queueRequest is the descriptor's QueueRequest, found once a job (a printout makes a write a
// line).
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

// A terminal device (a serial port, a pty) prints the bytes as given only with its output
// processing off (else every LF gains a CR). The line's speed, parity and flow control are the
// administrator's and stay as set.
class RawMode {
 public:
  explicit RawMode(int fd) : fd_(fd) {
    termios saved;
    if (tcgetattr(fd, &saved) != 0) return;
    saved_ = saved;
    termios raw = saved;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tcsetattr(fd, TCSANOW, &raw);
  }
  // Bytes already written have been through the settings in force when they were written.
  ~RawMode() {
    if (saved_) tcsetattr(fd_, TCSANOW, &*saved_);
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

 private:
  int fd_;
  std::optional<termios> saved_;
};

// A device or a plain file. A plain file never keeps the program waiting, so the lines of a log
// printout to one are gathered and written kFileBlock at a time, on a thread of their own while
// the next block is made (WriteBehind): a printout of a large log is a few thousand writes, not
// one a line, and the kernel's copy of them runs beside the reading of the log. A failed write is
// seen at the next hand-over of a block, or at Flush and Close, which wait for every byte; its
// report is the next Write's. A device gets every line as its own write, so that a fault is
// reported by the line it stops.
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

  int Send(std::string_view bytes) override {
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
  int SendKept() override {
    if (!behind_) return kOk;
    return behind_->Finish() == 0 ? kOk : Failed();
  }
  // The code of the write that failed. A full disk drops the rest of the job; any other failure
  // is reported once for the block it lost, and the next block is tried afresh.
  int Failed() {
    const int err = behind_->Finish();
    if (IsDiskFull(err)) return Drop(kDiskFull);
    behind_ = std::make_unique<WriteBehind>(fd_, kFileBlock);
    return PrinterErrorCode(err);
  }
  int SendNow(std::string_view bytes) {
    const int err =
        SendAll(clock_, fd_, queueRequest_, bytes, stallLimitMs_, wait_,
                [this](const char* data, size_t size) { return write(fd_, data, size); });
    if (err == 0) return kOk;
    if (plainFile_ && IsDiskFull(err)) return Drop(kDiskFull);
    // The reader of a FIFO or pipe is gone: nothing written after it arrives anywhere.
    if (err == EPIPE || err == ECONNRESET) return Drop(kPrinterFault);
    return PrinterErrorCode(err);
  }
  int End() override {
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

int OpenPath(const std::string& path, Clock& clock, std::unique_ptr<PrinterDevice>& out,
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

// The environment lp runs in: the caller's, with lp's messages in English, so that they can be
// told apart.
std::vector<std::string> LpEnvironment() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.rfind("LC_", 0) == 0 || text.rfind("LANG=", 0) == 0 || text.rfind("LANGUAGE=", 0) == 0)
      continue;
    env.emplace_back(text);
  }
  env.emplace_back("LC_ALL=C");
  return env;
}

// The null-ended list of C strings posix_spawn takes.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// A CUPS queue through lp, which takes the job on its standard input. A socket rather than a
// pipe, so a vanished lp is an error code and not a SIGPIPE. lp's standard error is kept to tell
// its failures apart; once lp has failed, the rest of the job is dropped without a further word.
class LpPrinter : public PrinterDevice {
 public:
  LpPrinter(Clock& clock, int fd, int errFd, pid_t pid, int stallLimitMs, bool renders)
      : clock_(clock),
        fd_(fd),
        errFd_(errFd),
        pid_(pid),
        stallLimitMs_(stallLimitMs),
        queueRequest_(QueueRequest(fd)),
        renders_(renders) {}
  bool JobAtEnd() const override { return true; }
  ~LpPrinter() override {
    // An abandoned job is cancelled, not sent half-printed.
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    if (errFd_ >= 0) close(errFd_);
  }

 private:
  int Send(std::string_view bytes) override {
    const std::string text = renders_ ? RenderableText(bytes) : std::string();
    const std::string_view job = renders_ ? std::string_view(text) : bytes;
    const int err = SendAll(
        clock_, fd_, queueRequest_, job, stallLimitMs_, wait_,
        [this](const char* data, size_t size) { return send(fd_, data, size, MSG_NOSIGNAL); });
    if (err == 0) {
      wrote_ = wrote_ || !job.empty();
      return kOk;
    }
    const int code = PrinterErrorCode(err);
    if (code != kPrinterFault) return code;
    // lp has gone: what it said tells why, and the rest of the job has nowhere to go.
    return Drop(Finish());
  }
  int End() override { return Dropped() ? kOk : Finish(); }

  // Ends the job and waits for lp; its exit and its message give the code.
  int Finish() {
    close(fd_);
    fd_ = -1;
    int status = 0;
    const int64_t start = clock_.NowMs();
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (clock_.NowMs() - start > stallLimitMs_) return kPrinterTimeout;  // the destructor ends it
      DrainErrors();
      clock_.Poll(nullptr, 0, WaitSlice(wait_, 5));
    }
    pid_ = -1;
    DrainErrors();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return kOk;
    return LpFailureCode(errors_, wrote_);
  }
  void DrainErrors() {
    char buffer[512];
    ssize_t n = 0;
    while (errors_.size() < 4096 &&
           (n = Restarted([&] { return read(errFd_, buffer, sizeof buffer); })) > 0)
      errors_.append(buffer, static_cast<size_t>(n));
  }

  Clock& clock_;
  int fd_;
  int errFd_;
  pid_t pid_;
  int stallLimitMs_;
  unsigned long queueRequest_;
  bool renders_;
  bool wrote_ = false;
  std::string errors_;
};

int OpenLp(const std::string& target, PrintJob job, Clock& clock,
           std::unique_ptr<PrinterDevice>& out, int stallLimitMs) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return kDeviceUnavailable;
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(sv[0]);
    close(sv[1]);
    return kDeviceUnavailable;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
  // lp's "request id is ..." must not land on the program's screen.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<std::string> args = LpArguments(target, job);
  std::vector<char*> argv = Pointers(args);
  std::vector<std::string> env = LpEnvironment();
  std::vector<char*> envp = Pointers(env);
  // The program ignores SIGPIPE; lp gets the usual disposition back.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "lp", &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  close(sv[1]);
  close(err[1]);
  if (rc != 0) {
    close(sv[0]);
    close(err[0]);
    // No lp on the PATH is no printer; one that may not be run is not allowed.
    return PrinterErrorCode(rc);
  }
  fcntl(sv[0], F_SETFL, fcntl(sv[0], F_GETFL) | O_NONBLOCK);
  fcntl(err[0], F_SETFL, fcntl(err[0], F_GETFL) | O_NONBLOCK);
  out = std::make_unique<LpPrinter>(clock, sv[0], err[0], pid, stallLimitMs,
                                    target.rfind("cups", 0) == 0);
  return kOk;
}

bool IsQueueTarget(const std::string& target, std::string_view kind) {
  if (target.rfind(kind, 0) != 0) return false;
  return target.size() == kind.size() || target[kind.size()] == ':';
}

struct LpMessage {
  std::string_view text;
  int code;
};

// What CUPS' lp says (exit status 1) and what it means for the operator.
constexpr std::array<LpMessage, 5> kLpMessages{{
    // A queue that does not exist, or no scheduler to ask.
    {"The printer or class does not exist.", kPathNotFound},
    {"No default destination.", kPathNotFound},
    {"is not accepting jobs.", kDeviceUnavailable},
    {"Not allowed to print.", kPermissionDenied},
    {"No file in print request.", kDeviceUnavailable},
}};

}  // namespace

std::string DefaultPrinterPath() {
  struct stat st;
  return stat("/dev/usb/lp0", &st) == 0 ? "/dev/usb/lp0" : "/dev/lp0";
}

std::vector<std::string> LpArguments(const std::string& target, PrintJob job) {
  const bool renders = IsQueueTarget(target, "cups");
  const size_t colon = target.find(':');
  const std::string queue = colon == std::string::npos ? "" : target.substr(colon + 1);
  std::vector<std::string> args{"lp"};
  if (!queue.empty()) args.insert(args.end(), {"-d", queue});
  std::vector<std::string> options;
  if (!renders) {
    options = {"raw"};
  } else if (job == PrintJob::kLabels) {
    // One label a 5 x 3 inch page: 18 lines at 6 an inch, 49 columns at 10 an inch, no margins.
    options = {"document-format=text/plain",
               "media=Custom.5x3in",
               "cpi=10",
               "lpi=6",
               "page-left=0",
               "page-right=0",
               "page-top=0",
               "page-bottom=0"};
  } else {
    // The 136-column condensed printout: 17 characters an inch across a landscape letter page.
    options = {"document-format=text/plain", "media=Letter", "landscape", "cpi=17", "lpi=8"};
  }
  for (const std::string& option : options) args.insert(args.end(), {"-o", option});
  return args;
}

int LpFailureCode(std::string_view message, bool wroteAnything) {
  if (!wroteAnything && message.find("No file in print request.") != std::string_view::npos)
    return kOk;
  for (const LpMessage& known : kLpMessages) {
    if (message.find(known.text) != std::string_view::npos) return known.code;
  }
  return kDeviceUnavailable;
}

std::string RenderableText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char byte : bytes) {
    const auto code = static_cast<uint8_t>(byte);
    const bool layout = code == '\r' || code == '\n' || code == '\f' || code == '\t';
    if (layout || (code >= 0x20 && code < 0x7F)) {
      out += byte;
    } else if (code >= 0x80) {
      AppendUtf8(out, Cp437ToUnicode(code));
    }
    // Other control codes (condensed print on and off, DEL) only steer a dot-matrix printer.
  }
  return out;
}

int PrinterDevice::Open(const std::string& target, Clock& clock,
                        std::unique_ptr<PrinterDevice>& out, int stallLimitMs, PrintJob job) {
  if (IsLabelLanguageTarget(target))
    return OpenLabelLanguage(target, clock, out, stallLimitMs, job);
  if (target.rfind(kSocketScheme, 0) == 0) return OpenSocket(target, clock, out, stallLimitMs);
  if (IsQueueTarget(target, "lp") || IsQueueTarget(target, "cups"))
    return OpenLp(target, job, clock, out, stallLimitMs);
  return OpenPath(target.empty() ? DefaultPrinterPath() : target, clock, out, stallLimitMs, job);
}

}  // namespace parvelt
