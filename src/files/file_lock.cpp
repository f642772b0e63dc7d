// The wait blocks in the kernel (F_OFD_SETLKW) so that it is woken the moment the holder lets go:
// a station polling with sleeps would rarely find the lock free while others append back to back.
// A timer ticks every 50 ms (SIGALRM, with a handler that does nothing, without SA_RESTART) to
// break the wait for a look at the clock; a tick that lands just before the wait begins only
// delays that look to the next tick. Timer and handler are put back when the wait ends.
#include "files/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "base/errors.h"
#include "base/signals.h"

namespace parvelt {

namespace {

constexpr long kTickUs = 50'000;

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
constexpr int kWaitLock = F_OFD_SETLKW;
#else
constexpr int kSetLock = F_SETLK;
constexpr int kWaitLock = F_SETLKW;
#endif

void Tick(int /*signal*/) {}

// The ticking timer for the length of one wait.
class TickScope {
 public:
  TickScope() {
    struct sigaction tick {};
    tick.sa_handler = Tick;
    sigemptyset(&tick.sa_mask);
    sigaction(SIGALRM, &tick, &oldAction_);
    const itimerval every{{0, kTickUs}, {0, kTickUs}};
    setitimer(ITIMER_REAL, &every, &oldTimer_);
  }
  ~TickScope() {
    setitimer(ITIMER_REAL, &oldTimer_, nullptr);
    sigaction(SIGALRM, &oldAction_, nullptr);
  }
  TickScope(const TickScope&) = delete;
  TickScope& operator=(const TickScope&) = delete;

 private:
  struct sigaction oldAction_ {};
  itimerval oldTimer_{};
};

// One lock request by command; 0 when the lock is held, else the errno.
int Request(int fd, int command, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however far it grows
  return fcntl(fd, command, &lock) == 0 ? 0 : errno;
}

}  // namespace

bool StillNamed(int fd, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return fstat(fd, &held) == 0 && held.st_nlink > 0 && stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void UnlockWholeFile(int fd) {
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  fcntl(fd, kSetLock, &lock);
}

int LockWholeFile(int fd) { return LockWholeFile(fd, F_WRLCK); }

int LockWholeFile(int fd, short type) {
  int err = Request(fd, kSetLock, type);
  if (err == 0) return kOk;
  if (err != EAGAIN && err != EACCES && err != EINTR) return FileErrorCode(err);
  const int64_t deadline = NowMs() + kLockWaitMs;
  const TickScope ticks;
  for (;;) {
    err = Request(fd, kWaitLock, type);
    if (err == 0) return kOk;
    if (err != EINTR) return FileErrorCode(err);  // EDEADLK among them, on the classic locks
    // A signal that ends the program must not wait out the 10 seconds.
    if (NowMs() >= deadline || PendingSignal() != 0) return kPermissionDenied;
  }
}

int OpenLocked(const std::string& path, int& fd) {
  fd = -1;
  for (;;) {
    short type = F_WRLCK;
    int opened = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0 && errno == EACCES) {
      type = F_RDLCK;
      opened = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (opened < 0) return FileErrorCode(errno);
    if (const int code = LockWholeFile(opened, type)) {
      close(opened);
      return code;
    }
    if (StillNamed(opened, path)) {
      fd = opened;
      return kOk;
    }
    close(opened);
  }
}

}  // namespace parvelt
