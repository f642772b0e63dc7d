// A printer on the network, spoken to over raw TCP (the port 9100 of print servers and label
// printers). The connection is made when the job is opened, within the stall limit, and calls the
// program back while it waits as every wait of a job does; the job ends when every byte has been
// taken by the printer, so a printer that stops reading near the end is still a time-out and not
// a job that seemed to go through.
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "base/errors.h"
#include "files/io.h"
#include "printer/targets.h"

namespace parvelt {

namespace {

constexpr const char* kDefaultPort = "9100";
constexpr int kSendBuffer = 16 * 1024;

// A printer that does not answer or cannot be reached is a printer not found; one that answers
// and will not take a job (another job holds its only connection, the port is off) is there but
// not available.
ErrorCode ConnectErrorCode(int err) {
  switch (err) {
    case ECONNREFUSED:
      return kDeviceUnavailable;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
      return kPathNotFound;
    case ETIMEDOUT:
      return kPrinterTimeout;
    case ECONNRESET:
      return kPrinterFault;
    default:
      return PrinterErrorCode(err);
  }
}

// HOST and PORT of "HOST", "HOST:PORT", "[V6]" or "[V6]:PORT"; whatever follows a '/' (the
// options of the CUPS form) is left out. False for a text that names no host or a port that is no
// number from 1 to 65535.
bool SplitAddress(std::string_view rest, std::string& host, std::string& port) {
  rest = rest.substr(0, rest.find('/'));
  std::string_view portText;
  if (!rest.empty() && rest.front() == '[') {
    const size_t close = rest.find(']');
    if (close == std::string_view::npos) return false;
    host = std::string(rest.substr(1, close - 1));
    std::string_view after = rest.substr(close + 1);
    if (!after.empty() && after.front() != ':') return false;
    portText = after.empty() ? "" : after.substr(1);
  } else {
    const size_t colon = rest.find(':');
    host = std::string(rest.substr(0, colon));
    if (colon != std::string_view::npos) portText = rest.substr(colon + 1);
  }
  if (host.empty()) return false;
  if (portText.empty()) {
    port = kDefaultPort;
    return true;
  }
  long number = 0;
  for (char ch : portText) {
    if (ch < '0' || ch > '9' || number > 65535) return false;
    number = number * 10 + (ch - '0');
  }
  port = std::string(portText);
  return number >= 1 && number <= 65535;
}

// The error of a connection that has ended its wait: 0 when it is made.
int SocketError(int fd) {
  int err = 0;
  socklen_t size = sizeof err;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0) return errno;
  return err;
}

// Connects fd to the address, waiting at most until the deadline and calling the program back
// meanwhile; 0 or the errno.
int ConnectBy(Clock& clock, int fd, const addrinfo& address, int64_t deadline,
              const PrinterWait& wait) {
  if (connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  for (;;) {
    const int64_t left = deadline - clock.NowMs();
    if (left <= 0) return ETIMEDOUT;
    pollfd p{fd, POLLOUT, 0};
    if (clock.Poll(&p, 1, WaitSlice(wait, left)) > 0 && p.revents != 0) return SocketError(fd);
  }
}

// A descriptor closed when it goes out of scope, also when the program's wait throws.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) close(fd_);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A connected socket to one of the host's addresses, in the order the resolver gives them, all
// within the limit; the code of the last failure when none answers.
ErrorCode Connect(Clock& clock, const std::string& host, const std::string& port, int limitMs,
                  const PrinterWait& wait, int& fd) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* resolved = nullptr;
  // A name the resolver does not know, or cannot ask about, is a printer not found.
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &resolved) != 0) return kPathNotFound;
  const std::unique_ptr<addrinfo, void (*)(addrinfo*)> found(resolved, freeaddrinfo);
  const int64_t deadline = clock.NowMs() + limitMs;
  ErrorCode code = kPathNotFound;
  for (const addrinfo* at = found.get(); at != nullptr; at = at->ai_next) {
    OwnedFd socketFd(
        socket(at->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol));
    if (socketFd.get() < 0) continue;
    const int err = ConnectBy(clock, socketFd.get(), *at, deadline, wait);
    if (err == 0) {
      fd = socketFd.release();
      return kOk;
    }
    code = ConnectErrorCode(err);
    if (err == ETIMEDOUT) break;
  }
  return code;
}

class SocketPrinter : public PrinterDevice {
 public:
  SocketPrinter(Clock& clock, int fd, int stallLimitMs)
      : clock_(clock), fd_(fd), stallLimitMs_(stallLimitMs) {}
  ~SocketPrinter() override {
    if (fd_ >= 0) close(fd_);
  }

 private:
  ErrorCode Send(std::string_view bytes) override {
    const int err = SendAll(
        clock_, fd_, TIOCOUTQ, bytes, stallLimitMs_, wait_,
        [this](const char* data, size_t size) { return send(fd_, data, size, MSG_NOSIGNAL); });
    return Code(err);
  }
  // A printer that reset or closed the connection does not come back for this job; one that
  // stops reading may be mended (paper, ribbon) and is told of by every line it stops.
  ErrorCode Code(int err) {
    if (err == 0) return kOk;
    if (err == EPIPE || err == ECONNRESET || err == ENOTCONN) return Drop(kPrinterFault);
    return PrinterErrorCode(err);
  }
  ErrorCode End() override {
    int err = 0;
    if (!Dropped()) {
      shutdown(fd_, SHUT_WR);
      err = Drain();
    }
    close(fd_);
    fd_ = -1;
    return Dropped() || err == 0 ? kOk : ConnectErrorCode(err);
  }
  // Waits until the printer has taken every byte: the queue going down is progress, as in
  // SendAll. 0, or the errno.
  int Drain() {
    int64_t progress = clock_.NowMs();
    int queued = -1;
    for (;;) {
      if (const int err = SocketError(fd_)) return err;
      int holds = 0;
      if (ioctl(fd_, TIOCOUTQ, &holds) != 0 || holds == 0) return 0;
      if (queued < 0 || holds < queued) progress = clock_.NowMs();
      queued = holds;
      const int64_t left = stallLimitMs_ - (clock_.NowMs() - progress);
      if (left <= 0) return ETIMEDOUT;
      pollfd p{fd_, 0, 0};
      clock_.Poll(&p, 1, WaitSlice(wait_, std::min<int64_t>(left, 10)));
    }
  }

  Clock& clock_;
  int fd_;
  int stallLimitMs_;
};

}  // namespace

ErrorCode OpenSocket(const std::string& target, Clock& clock, std::unique_ptr<PrinterDevice>& out,
                     int stallLimitMs, const PrinterWait& wait) {
  std::string host;
  std::string port;
  if (!SplitAddress(std::string_view(target).substr(kSocketScheme.size()), host, port))
    return kBadFileName;
  int fd = -1;
  if (const ErrorCode code = Connect(clock, host, port, stallLimitMs, wait, fd)) return code;
  // A printer that stops reading is to be seen within a few labels, not after the megabytes the
  // kernel would otherwise hold for it.
  const int sendBuffer = kSendBuffer;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  out = std::make_unique<SocketPrinter>(clock, fd, stallLimitMs);
  return kOk;
}

}  // namespace parvelt
