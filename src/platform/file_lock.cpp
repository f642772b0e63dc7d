// The wait polls a non-blocking lock every few milliseconds rather than blocking in F_SETLKW under
// an alarm: a timer signal would be a process-wide side effect on the terminal and signal set-up,
// and the short sleeps cost no measurable CPU while a holder finishes its record.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/errors.h"

namespace parvelt {

namespace {

constexpr long kPollNs = 5'000'000;

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
#else
constexpr int kSetLock = F_SETLK;
#endif

// One try; true when the lock is held, false when another holds it (errno set otherwise).
bool TryLock(int fd, short type, int& err) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however far it grows
  err = 0;
  if (fcntl(fd, kSetLock, &lock) == 0) return true;
  err = errno;
  return false;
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
  const int64_t deadline = NowMs() + kLockWaitMs;
  for (;;) {
    int err = 0;
    if (TryLock(fd, type, err)) return kOk;
    if (err == EINTR) continue;
    if (err != EAGAIN && err != EACCES) return FileErrorCode(err);
    if (NowMs() >= deadline) return kPermissionDenied;
    const timespec pause{0, kPollNs};
    nanosleep(&pause, nullptr);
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
