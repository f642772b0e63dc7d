#include "base/clock.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

namespace parvelt {
namespace {

// A pipe with nothing in it: a read of its read end blocks, its write end is ready.
struct EmptyPipe {
  EmptyPipe() { EXPECT_EQ(pipe(ends), 0); }
  ~EmptyPipe() {
    close(ends[0]);
    close(ends[1]);
  }
  EmptyPipe(const EmptyPipe&) = delete;
  EmptyPipe& operator=(const EmptyPipe&) = delete;
  int ends[2] = {-1, -1};
};

TEST(FakeClock, PollLetsTheTimeoutPassOnlyWhenNothingIsReady) {
  EmptyPipe p;
  struct Case {
    const char* what;
    int fd;  // -1: no descriptor, a sleep
    int timeoutMs;
    int ready;
    int64_t passedMs;
  };
  const Case cases[] = {
      {"a sleep", -1, 250, 0, 250},
      {"a descriptor never ready", p.ends[0], 10'000, 0, 10'000},
      {"a descriptor ready at once", p.ends[1], 10'000, 1, 0},
      {"a look that does not wait", p.ends[0], 0, 0, 0},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    pollfd fd{c.fd, c.fd == p.ends[1] ? short{POLLOUT} : short{POLLIN}, 0};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(clock.Poll(c.fd < 0 ? nullptr : &fd, c.fd < 0 ? 0 : 1, c.timeoutMs), c.ready)
        << c.what;
    EXPECT_EQ(clock.NowMs(), c.passedMs) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.what;
  }
}

// What a ticker leaves behind: the SIGALRM handler and the interval timer as they were.
struct AlarmState {
  static AlarmState Now() {
    AlarmState state;
    sigaction(SIGALRM, nullptr, &state.action);
    getitimer(ITIMER_REAL, &state.timer);
    return state;
  }
  struct sigaction action {};
  itimerval timer{};
};

void Marker(int /*signal*/) {}

// A blocking read is broken while a ticker runs, so a wait in the kernel can look at the clock;
// the fake clock counts each break as a tick gone by, and the tickers put SIGALRM back.
TEST(Clock, TickersBreakABlockingCallAndPutTheAlarmBack) {
  struct sigaction marker {};
  marker.sa_handler = Marker;
  sigemptyset(&marker.sa_mask);
  struct sigaction saved {};
  ASSERT_EQ(sigaction(SIGALRM, &marker, &saved), 0);
  FakeClock fake;
  SystemClock real;
  Clock* const clocks[] = {&fake, &real};
  for (Clock* clock : clocks) {
    EmptyPipe p;
    const int64_t before = clock->NowMs();
    {
      const std::unique_ptr<Ticker> ticker = clock->StartTicker(50);
      for (int breaks = 0; breaks < 3; ++breaks) {
        char byte = 0;
        errno = 0;
        EXPECT_EQ(read(p.ends[0], &byte, 1), -1);
        EXPECT_EQ(errno, EINTR);
        ticker->Broken();
      }
    }
    // Three ticks of 50 ms have gone by on either clock (the real one reads whole milliseconds).
    EXPECT_GE(clock->NowMs() - before, 149);
    const AlarmState after = AlarmState::Now();
    EXPECT_EQ(after.action.sa_handler, &Marker);
    EXPECT_EQ(after.timer.it_value.tv_sec, 0);
    EXPECT_EQ(after.timer.it_value.tv_usec, 0);
    EXPECT_EQ(after.timer.it_interval.tv_usec, 0);
  }
  EXPECT_EQ(fake.NowMs(), 150);  // each break of the fake clock is exactly one tick
  sigaction(SIGALRM, &saved, nullptr);
}

}  // namespace
}  // namespace parvelt
