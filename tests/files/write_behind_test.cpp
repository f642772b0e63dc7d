#include "files/write_behind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <random>
#include <string>
#include <thread>

#include "base/signals.h"
#include "support/process.h"

namespace parvelt::test {
namespace {

// Blocks of a few bytes, pieces of any size (some larger than a block) through Room and Append:
// the file gets every byte in order.
TEST(WriteBehind, WritesEveryByteInOrder) {
  TempDir dir;
  const std::string path = dir.Path("out");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  std::mt19937 random(3);
  std::string want;
  {
    WriteBehind out(fd, 64);
    for (int piece = 0; piece < 3000; ++piece) {
      std::string bytes(random() % 150, '\0');
      for (char& ch : bytes) ch = static_cast<char>('a' + random() % 26);
      want += bytes;
      if (piece % 2 == 0) {
        out.Append(bytes);
      } else {
        char* at = out.Room(bytes.size());
        std::copy_n(bytes.data(), bytes.size(), at);
        out.Commit(at + bytes.size());
      }
    }
    EXPECT_EQ(out.Finish(), 0);
    EXPECT_TRUE(out.Good());
    EXPECT_EQ(dir.Read("out"), want);
    out.Append("tail");  // written by the destructor
  }
  close(fd);
  EXPECT_EQ(dir.Read("out"), want + "tail");
}

// A write that fails is the errno of Finish, seen by Good, and nothing more is written; an output
// of one block, written by the caller itself, fails the same way.
TEST(WriteBehind, AFailedWriteIsReportedAndEndsTheWriting) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  for (const size_t pieces : {size_t{1}, size_t{100}}) {
    WriteBehind out(full, 64);
    for (size_t i = 0; i < pieces; ++i) out.Append(std::string(40, 'x'));
    EXPECT_EQ(out.Finish(), ENOSPC) << pieces;
    EXPECT_FALSE(out.Good()) << pieces;
  }
  close(full);

  // A pipe whose reader has gone, SIGPIPE ignored as the program ignores it.
  const auto old = signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  {
    WriteBehind out(ends[1], 64);
    for (int i = 0; i < 10; ++i) out.Append(std::string(100, 'y'));
    EXPECT_EQ(out.Finish(), EPIPE);
  }
  close(ends[1]);
  signal(SIGPIPE, old);
}

// Where no thread can be made (a user at the limit of their processes), the caller writes every
// block itself: all the bytes arrive, in order.
TEST(WriteBehind, WithoutAThreadTheCallerWritesEveryBlock) {
  TempDir dir;
  const int fd = open(dir.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  std::string want;
  for (int piece = 0; piece < 500; ++piece) want += std::to_string(piece) + std::string(90, 'w');
  const pid_t child = fork();
  if (child == 0) {
    // Root is held to no process limit: the child becomes an ordinary user first.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    const rlimit one{1, 1};
    if (setrlimit(RLIMIT_NPROC, &one) != 0) _exit(77);
    std::thread probe;
    if (StartQuietThread(probe, [] {})) {
      probe.join();
      _exit(77);  // threads are still to be had here
    }
    WriteBehind out(fd, 64);
    for (size_t at = 0; at < want.size(); at += 100) out.Append(want.substr(at, 100));
    _exit(out.Finish() == 0 && out.Good() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(fd);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no process limit holds back threads here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.Read("out"), want);
}

std::atomic<long> handledOn{0};
void NoteThread(int) { handledOn = syscall(SYS_gettid); }

// While the thread is held in a write to a full pipe, a signal sent to the process is handled by
// the thread that made the output, not the writing one: the program's handlers and its lock
// wait's ticker keep working.
TEST(WriteBehind, SignalsStayWithTheCallersThread) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  struct sigaction sa {};
  sa.sa_handler = NoteThread;
  struct sigaction old {};
  sigaction(SIGUSR1, &sa, &old);
  handledOn = 0;
  {
    WriteBehind out(ends[1], 1 << 16);
    // The pipe holds 64 KiB: the second block keeps the thread in its write (a third would keep
    // this thread waiting for it).
    for (int i = 0; i < 2; ++i) out.Append(std::string(1 << 16, 'z'));
    // Sent while this thread blocks it, the signal could only go to the writing thread at once;
    // a while is given for that to show, then this thread takes it.
    sigset_t usr1, before;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, &before);
    kill(getpid(), SIGUSR1);
    for (int i = 0; i < 100 && handledOn == 0; ++i) usleep(1000);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    while (handledOn == 0) std::this_thread::yield();
    EXPECT_EQ(handledOn.load(), syscall(SYS_gettid));
    // Drain the pipe so the writing can end.
    std::thread reader([&] {
      char buffer[1 << 16];
      while (read(ends[0], buffer, sizeof buffer) > 0) {
      }
    });
    EXPECT_EQ(out.Finish(), 0);
    close(ends[1]);
    reader.join();
  }
  close(ends[0]);
  sigaction(SIGUSR1, &old, nullptr);
}

}  // namespace
}  // namespace parvelt::test
