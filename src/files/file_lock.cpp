// The wait blocks in the kernel (F_OFD_SETLKW) so that it is woken the moment the holder lets go:
// a station polling with sleeps would rarely find the lock free while others append back to back.
// The clock's ticker breaks the wait every 50 ms of the clock's time for a look at the deadline.
#include "files/file_lock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/errors.h"
#include "base/signals.h"

namespace parvelt {

namespace {

constexpr int kTickMs = 50;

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
  fcntl(fd, F_OFD_SETLK, &lock);
}

ErrorCode LockWholeFile(int fd, Clock& clock, short type) {
  int err = Request(fd, F_OFD_SETLK, type);
  if (err == 0) return kOk;
  if (err != EAGAIN && err != EACCES && err != EINTR) return FileErrorCode(err);
  const int64_t deadline = clock.NowMs() + kLockWaitMs;
  const std::unique_ptr<Ticker> ticker = clock.StartTicker(kTickMs);
  for (;;) {
    err = Request(fd, F_OFD_SETLKW, type);
    if (err == 0) return kOk;
    if (err != EINTR) return FileErrorCode(err);
    ticker->Broken();
    // A signal that ends the program must not wait out the 10 seconds.
    if (clock.NowMs() >= deadline || PendingSignal() != 0) return kPermissionDenied;
  }
}

ErrorCode OpenLocked(const std::string& path, Clock& clock, int& fd) {
  fd = -1;
  for (;;) {
    short type = F_WRLCK;
    int opened = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0 && errno == EACCES) {
      type = F_RDLCK;
      opened = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (opened < 0) return FileErrorCode(errno);
    if (const ErrorCode code = LockWholeFile(opened, clock, type)) {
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
