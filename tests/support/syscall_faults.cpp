#include "support/syscall_faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace parvelt::test {

namespace {

std::atomic<bool> gArmed{false};
dev_t gDevice = 0;
ino_t gInode = 0;
off_t gFailFrom = 0;

bool FailsHere(int fd) {
  if (!gArmed.load()) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_dev != gDevice || st.st_ino != gInode) return false;
  // Only the starting position counts: with gFailFrom 4096, a read of 8192 bytes from 0 goes
  // through.
  return lseek(fd, 0, SEEK_CUR) >= gFailFrom;
}

bool IsLockRequest(int cmd) {
  return cmd == F_SETLK || cmd == F_SETLKW
#ifdef F_OFD_SETLK
         || cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW
#endif
      ;
}

}  // namespace

bool FailReadsFrom(const std::string& path, off_t offset) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  gDevice = st.st_dev;
  gInode = st.st_ino;
  gFailFrom = offset;
  // Set last, so a thread that sees the flag also sees the file and offset.
  gArmed.store(true);
  return true;
}

void StopFailingReads() { gArmed.store(false); }

bool LocksInForce() {
  // Evaluated once, so later changes to the environment have no effect.
  static const bool inForce = [] {
    const char* off = std::getenv("PARVELT_TEST_NO_LOCKS");
    return off == nullptr || std::strcmp(off, "1") != 0;
  }();
  return inForce;
}

}  // namespace parvelt::test

namespace {

// The read() this one stands in front of: a sanitizer's, where there is one (it marks the bytes
// read as written by the thread that read them, so ThreadSanitizer sees a buffer handed over too
// soon), else the C library's.
using ReadCall = ssize_t (*)(int, void*, size_t);
ReadCall NextRead() {
  static const auto next = reinterpret_cast<ReadCall>(dlsym(RTLD_NEXT, "read"));
  return next;
}

}  // namespace

// The definitions the program's layers link to in the test executable.
extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  if (parvelt::test::FailsHere(fd)) {
    errno = EIO;
    return -1;
  }
  if (const ReadCall next = NextRead()) return next(fd, buffer, count);
  return syscall(SYS_read, fd, buffer, count);
}

extern "C" int fcntl(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  void* arg = va_arg(args, void*);
  va_end(args);
  if (parvelt::test::IsLockRequest(cmd) && !parvelt::test::LocksInForce()) return 0;
  return static_cast<int>(syscall(SYS_fcntl, fd, cmd, arg));
}
