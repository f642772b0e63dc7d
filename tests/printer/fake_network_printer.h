// A printer on the network for the tests: a socket on 127.0.0.1 served by a thread of the test.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace parvelt::test {

// A printer on 127.0.0.1 that takes one connection at a time. kTake reads every job to its end;
// kStall accepts and never reads; kReset reads resetAfter bytes and then resets the connection
// (both with a small receive buffer, so that the job cannot all be in the kernels' buffers first);
// kRefuse listens on nothing, so that a connection to its port is refused; kSilent listens and
// never accepts, its queue of connections full, so that a connection to it is never answered.
class FakeNetworkPrinter {
 public:
  enum class Mode { kTake, kStall, kReset, kRefuse, kSilent };
  explicit FakeNetworkPrinter(Mode mode, size_t resetAfter = 0)
      : mode_(mode), resetAfter_(resetAfter) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mode == Mode::kStall || mode == Mode::kReset) {
      const int small = 4096;
      setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Port 0 stands for no printer: a test on it fails at its first connection.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      address.sin_port = 0;
    port_ = ntohs(address.sin_port);
    if (mode == Mode::kRefuse) {
      close(listener_);
      listener_ = -1;
      return;
    }
    if (mode == Mode::kSilent) {
      listen(listener_, 0);
      silent_ = FillQueue(address);
      return;
    }
    listen(listener_, 4);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeNetworkPrinter() {
    for (const int fd : fillers_) close(fd);
    stop_ = true;
    if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
  }
  std::string Target() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  std::string Bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }
  int Connections() const { return connections_; }
  // Whether a kSilent printer's queue is full, so that the kernel drops every further connection
  // attempt unanswered (false where it cannot be filled).
  bool Silent() const { return silent_; }
  // Waits (in real time) until the jobs so far have been read to their ends.
  bool WaitForJobs(int jobs) const {
    for (int i = 0; i < 2000 && done_ < jobs; ++i) usleep(5000);
    return done_ >= jobs;
  }

 private:
  void Serve() {
    while (!stop_) {
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      ++connections_;
      if (mode_ == Mode::kStall) {
        while (!stop_) usleep(2000);
        close(fd);
        return;
      }
      Read(fd);
    }
  }
  // The kernel drops a connection attempt (its SYN) to a listener whose queue of connections not
  // yet accepted is full; the caller's connect then goes on until the caller gives up. The queue
  // of listen(fd, 0) takes one connection: it is filled by connections made here, each waited for
  // (in real time) until the listener holds it.
  bool FillQueue(const sockaddr_in& address) {
    for (size_t i = 1; i <= 2 && !QueueFull(); ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) return false;
      fillers_.push_back(fd);
      if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
          errno != EINPROGRESS)
        return false;
      for (int wait = 0; wait < 2000 && Queued() < i; ++wait) usleep(1000);
    }
    return QueueFull();
  }
  // A listening socket's TCP_INFO gives its queue: the connections held and the most it takes.
  size_t Queued() const { return ListenerInfo().tcpi_unacked; }
  bool QueueFull() const {
    const tcp_info info = ListenerInfo();
    return info.tcpi_state == TCP_LISTEN && info.tcpi_unacked > info.tcpi_sacked;
  }
  tcp_info ListenerInfo() const {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (getsockopt(listener_, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return tcp_info{};
    return info;
  }
  void Read(int fd) {
    char buffer[4096];
    size_t taken = 0;
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      std::lock_guard<std::mutex> lock(mutex_);
      bytes_.append(buffer, static_cast<size_t>(n));
      taken += static_cast<size_t>(n);
      if (mode_ == Mode::kReset && taken >= resetAfter_) {
        const linger hard{1, 0};  // close with unread bytes and no linger: a reset
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        break;
      }
    }
    close(fd);
    ++done_;
  }

  Mode mode_;
  size_t resetAfter_;
  int listener_ = -1;
  int port_ = 0;
  bool silent_ = false;
  std::vector<int> fillers_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> done_{0};
  std::mutex mutex_;
  std::string bytes_;
  std::thread thread_;
};

}  // namespace parvelt::test
