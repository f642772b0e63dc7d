#include "files/io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "base/clock.h"
#include "support/process.h"

namespace parvelt::test {
namespace {

// A pipe is widened, never narrowed; a file, or a descriptor that is no pipe, is left alone.
TEST(WidenPipe, WidensAPipeOnly) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_LT(fcntl(fds[1], F_GETPIPE_SZ), 256 * 1024);
  EXPECT_TRUE(WidenPipe(fds[1], 256 * 1024));
  EXPECT_GE(fcntl(fds[1], F_GETPIPE_SZ), 256 * 1024);
  EXPECT_TRUE(WidenPipe(fds[1], 128 * 1024));
  EXPECT_GE(fcntl(fds[1], F_GETPIPE_SZ), 256 * 1024);
  close(fds[0]);
  close(fds[1]);
  TempDir dir;
  dir.Write("out.csv", "");
  const int file = open(dir.Path("out.csv").c_str(), O_WRONLY);
  ASSERT_GE(file, 0);
  EXPECT_FALSE(WidenPipe(file, 256 * 1024));
  close(file);
  EXPECT_FALSE(WidenPipe(-1, 256 * 1024));
}

TEST(SplitPath, FolderAndName) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
  };
  const Case cases[] = {
      {"ship.shp", ".", "ship.shp"},
      {"/ship.shp", "/", "ship.shp"},
      {"/var/log/12-23-26.shp", "/var/log", "12-23-26.shp"},
      {"shared/address.txt", "shared", "address.txt"},
      {"../ship.shp", "..", "ship.shp"},
  };
  for (const Case& c : cases) {
    const PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.dir, c.dir) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
  }
}

// A read broken by a signal before any byte came is made again: the bytes written later arrive.
TEST(Restarted, AReadBrokenBySignalsIsMadeAgain) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    usleep(200'000);  // several of the ticker's breaks first
    _exit(write(ends[1], "late", 4) == 4 ? 0 : 1);
  }
  SystemClock clock;
  char buffer[8] = {};
  ssize_t n = 0;
  {
    const std::unique_ptr<Ticker> ticker = clock.StartTicker(10);
    n = Restarted([&] { return read(ends[0], buffer, sizeof buffer); });
  }
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "late");
  int status = 0;
  waitpid(writer, &status, 0);
  EXPECT_EQ(status, 0);
  close(ends[0]);
  close(ends[1]);
}

TEST(WriteAll, AtAnOffsetAndShortWithTheReason) {
  TempDir dir;
  dir.Write("log", "0123456789");
  const int fd = open(dir.Path("log").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(WriteAll(fd, "ab", 3), 2U);
  EXPECT_EQ(WriteAll(fd, "Z"), 1U);  // at the position, which the positioned write left alone
  close(fd);
  EXPECT_EQ(dir.Read("log"), "Z12ab56789");
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  errno = 0;
  EXPECT_EQ(WriteAll(full, "line"), 0U);
  EXPECT_EQ(errno, ENOSPC);
  close(full);
}

}  // namespace
}  // namespace parvelt::test
