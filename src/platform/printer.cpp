#include "platform/printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/errors.h"

extern char** environ;

namespace parvelt {

namespace {

using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

int64_t MsSince(SteadyClock::time_point start) {
  return std::chrono::duration_cast<Ms>(SteadyClock::now() - start).count();
}

// Sends all bytes through a non-blocking descriptor, giving up when nothing moves for the stall
// limit: a printer that is off line must not hang the program.
int SendAll(int fd, std::string_view bytes, int stallLimitMs,
            const std::function<ssize_t(const char*, size_t)>& send) {
  size_t done = 0;
  SteadyClock::time_point progress = SteadyClock::now();
  while (done < bytes.size()) {
    ssize_t n = send(bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      progress = SteadyClock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) return n == 0 ? kPrinterFault : PrinterErrorCode(errno);
    const int64_t left = stallLimitMs - MsSince(progress);
    if (left <= 0) return kPrinterTimeout;
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 100)));
    // Some printer drivers report ready at once; do not spin on them.
    std::this_thread::sleep_for(Ms(2));
  }
  return kOk;
}

// A device or a plain file.
class FilePrinter : public PrinterDevice {
 public:
  FilePrinter(int fd, int stallLimitMs) : fd_(fd), stallLimitMs_(stallLimitMs) {}
  ~FilePrinter() override {
    if (fd_ >= 0) close(fd_);
  }
  int Write(std::string_view bytes) override {
    return SendAll(fd_, bytes, stallLimitMs_,
                   [this](const char* data, size_t size) { return write(fd_, data, size); });
  }
  int Close() override {
    const int rc = close(fd_);
    fd_ = -1;
    return rc == 0 ? kOk : PrinterErrorCode(errno);
  }

 private:
  int fd_;
  int stallLimitMs_;
};

bool IsDevicePath(const std::string& path) { return path.rfind("/dev/", 0) == 0; }

int OpenPath(const std::string& path, std::unique_ptr<PrinterDevice>& out, int stallLimitMs) {
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  // A missing device is a printer that is not there; a missing plain file is started afresh.
  if (!exists && IsDevicePath(path)) return kPathNotFound;
  int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if (!exists || !S_ISCHR(st.st_mode)) flags |= O_APPEND | O_CREAT;
  int fd = open(path.c_str(), flags, 0644);
  if (fd < 0) return PrinterErrorCode(errno);
  if (fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) {
    // On a kernel printer device, make out of paper and off line fail instead of waiting for ever.
    ioctl(fd, LPABORT, 1);
  }
  out = std::make_unique<FilePrinter>(fd, stallLimitMs);
  return kOk;
}

// A CUPS queue through lp, which takes the job on its standard input. A socket rather than a
// pipe, so a vanished lp is an error code and not a SIGPIPE.
class LpPrinter : public PrinterDevice {
 public:
  LpPrinter(int fd, pid_t pid, int stallLimitMs)
      : fd_(fd), pid_(pid), stallLimitMs_(stallLimitMs) {}
  ~LpPrinter() override {
    // An abandoned job is cancelled, not sent half-printed.
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  int Write(std::string_view bytes) override {
    return SendAll(fd_, bytes, stallLimitMs_, [this](const char* data, size_t size) {
      return send(fd_, data, size, MSG_NOSIGNAL);
    });
  }
  int Close() override {
    close(fd_);
    fd_ = -1;
    int status = 0;
    const SteadyClock::time_point start = SteadyClock::now();
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (MsSince(start) > stallLimitMs_) return kDeviceUnavailable;  // the destructor ends it
      std::this_thread::sleep_for(Ms(5));
    }
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kOk : kDeviceUnavailable;
  }

 private:
  int fd_;
  pid_t pid_;
  int stallLimitMs_;
};

int OpenLp(const std::string& queue, std::unique_ptr<PrinterDevice>& out, int stallLimitMs) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return kDeviceUnavailable;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
  // lp's own messages ("request id is ...") must not land on the program's screen.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::string args[] = {"lp", "-o", "raw", "-d", queue};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(),
                  args[3].data(), args[4].data(), nullptr};
  if (queue.empty()) argv[3] = nullptr;
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "lp", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(sv[1]);
  if (rc != 0) {
    close(sv[0]);
    return kDeviceUnavailable;
  }
  fcntl(sv[0], F_SETFL, fcntl(sv[0], F_GETFL) | O_NONBLOCK);
  out = std::make_unique<LpPrinter>(sv[0], pid, stallLimitMs);
  return kOk;
}

}  // namespace

std::string DefaultPrinterPath() {
  struct stat st;
  return stat("/dev/usb/lp0", &st) == 0 ? "/dev/usb/lp0" : "/dev/lp0";
}

int PrinterDevice::Open(const std::string& target, std::unique_ptr<PrinterDevice>& out,
                        int stallLimitMs) {
  if (target == "lp") return OpenLp("", out, stallLimitMs);
  if (target.rfind("lp:", 0) == 0) return OpenLp(target.substr(3), out, stallLimitMs);
  return OpenPath(target.empty() ? DefaultPrinterPath() : target, out, stallLimitMs);
}

}  // namespace parvelt
