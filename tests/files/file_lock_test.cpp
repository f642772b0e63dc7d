#include "files/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

#include "base/errors.h"
#include "support/process.h"

namespace parvelt::test {
namespace {

// Another station: a process of its own that holds the write lock of the file until it is killed.
// The constructor returns once the lock is held.
class Holder {
 public:
  explicit Holder(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const int fd = open(path.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      if (fd < 0 || fcntl(fd, F_OFD_SETLK, &lock) != 0) _exit(1);
      if (write(ready[1], "x", 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    held_ = pid_ > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  ~Holder() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

// Whether another process could take the file's write lock now.
bool FreeForOthers(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(path.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    _exit(fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The 10-second limit is the clock's: with the fake one it passes in a fraction of a second, and
// the wait gives up neither before it nor much after.
TEST(FileLock, AHolderThatKeepsTheLockIsPermissionDeniedAfterTheLimit) {
  TempDir dir;
  dir.Write("ship.shp", "log");
  const Holder holder(dir.Path("ship.shp"));
  ASSERT_TRUE(holder.held());
  const int fd = open(dir.Path("ship.shp").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  FakeClock clock;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(LockWholeFile(fd, clock), kPermissionDenied);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_GE(clock.NowMs(), kLockWaitMs);
  EXPECT_LE(clock.NowMs(), kLockWaitMs + 50);  // one tick past it at most
  // A read lock waits the same.
  const int64_t before = clock.NowMs();
  EXPECT_EQ(LockWholeFile(fd, clock, F_RDLCK), kPermissionDenied);
  EXPECT_GE(clock.NowMs() - before, kLockWaitMs);
  close(fd);
}

// The lock belongs to the descriptor it was taken through: closing another descriptor of the same
// file in the same process keeps it, and closing its own gives it back.
TEST(FileLock, ClosingAnotherDescriptorOfTheFileKeepsTheLock) {
  TempDir dir;
  dir.Write("ship.shp", "log");
  FakeClock clock;
  int held = -1;
  ASSERT_EQ(OpenLocked(dir.Path("ship.shp"), clock, held), kOk);
  EXPECT_FALSE(FreeForOthers(dir.Path("ship.shp")));
  const int other = open(dir.Path("ship.shp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  close(other);
  EXPECT_FALSE(FreeForOthers(dir.Path("ship.shp")));
  close(held);
  EXPECT_TRUE(FreeForOthers(dir.Path("ship.shp")));
  EXPECT_EQ(clock.NowMs(), 0);  // nothing waited
}

}  // namespace
}  // namespace parvelt::test
