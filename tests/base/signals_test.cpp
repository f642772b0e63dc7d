#include "base/signals.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <thread>

namespace parvelt {
namespace {

// The signals a started thread must not take: the ones the program handles or times with, and
// SIGPIPE, which only the output thread leaves open.
constexpr int kWatched[] = {SIGALRM, SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGWINCH, SIGUSR1, SIGCHLD};

bool Blocked(const sigset_t& mask, int sig) { return sigismember(&mask, sig) == 1; }

// From its first instruction the thread blocks every signal (but SIGPIPE when asked), while the
// thread that started it has its own mask back, SIGUSR2 still blocked there as it was before.
TEST(StartQuietThread, TheThreadBlocksSignalsAndTheCallerKeepsItsMask) {
  for (const bool withSigpipe : {false, true}) {
    SCOPED_TRACE(withSigpipe ? "SIGPIPE left open" : "every signal blocked");
    sigset_t usr2, before;
    sigemptyset(&usr2);
    sigaddset(&usr2, SIGUSR2);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr2, &before), 0);
    sigset_t inThread;
    sigemptyset(&inThread);
    std::thread thread;
    ASSERT_TRUE(StartQuietThread(
        thread, [&inThread] { pthread_sigmask(SIG_SETMASK, nullptr, &inThread); }, withSigpipe));
    thread.join();
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, &before, &after);

    for (int sig : kWatched) EXPECT_TRUE(Blocked(inThread, sig)) << "signal " << sig;
    EXPECT_EQ(Blocked(inThread, SIGPIPE), !withSigpipe);
    EXPECT_TRUE(Blocked(after, SIGUSR2));
    for (int sig : kWatched)
      EXPECT_EQ(Blocked(after, sig), Blocked(before, sig)) << "signal " << sig;
    EXPECT_EQ(Blocked(after, SIGPIPE), Blocked(before, SIGPIPE));
  }
}

}  // namespace
}  // namespace parvelt
