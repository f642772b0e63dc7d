#include "base/clock.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <string>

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

// The date and time texts keep their leading zeros, the year in four digits, one past 9999
// whole.
TEST(FakeClock, DateAndTimeTextsInFixedWidths) {
  struct Case {
    int month, day, year, hour, minute, second;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {1, 2, 2027, 0, 0, 0, "01-02-2027", "00:00:00"},
      {12, 31, 1999, 23, 59, 59, "12-31-1999", "23:59:59"},
      {10, 10, 2000, 10, 10, 10, "10-10-2000", "10:10:10"},
      {7, 4, 2007, 9, 5, 7, "07-04-2007", "09:05:07"},
      {3, 9, 1970, 1, 0, 9, "03-09-1970", "01:00:09"},
      {1, 1, 9999, 12, 30, 0, "01-01-9999", "12:30:00"},
      {2, 28, 10000, 0, 1, 2, "02-28-10000", "00:01:02"},
  };
  for (const Case& c : cases) {
    const FakeClock clock(c.month, c.day, c.year, c.hour, c.minute, c.second);
    EXPECT_EQ(clock.DateText(), c.date);
    EXPECT_EQ(clock.TimeText(), c.time);
  }
}

// The system clock's texts are the local date and time as strftime writes them; read between two
// readings of strftime that agree, they must agree with both. The readings take the time as the
// clock does (gettimeofday): time() reads a coarser clock that can lag a second turning over.
TEST(SystemClock, DateAndTimeTextsAreTheLocalOnes) {
  SystemClock clock;
  const auto local = [](const char* format) {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    const time_t now = tv.tv_sec;
    struct tm t;
    localtime_r(&now, &t);
    char buf[32];
    strftime(buf, sizeof buf, format, &t);
    return std::string(buf);
  };
  for (;;) {
    const std::string before = local("%m-%d-%Y %H:%M:%S");
    const std::string text = clock.DateText() + " " + clock.TimeText();
    if (local("%m-%d-%Y %H:%M:%S") != before) continue;  // a second turned over meanwhile
    EXPECT_EQ(text, before);
    break;
  }
}

}  // namespace
}  // namespace parvelt
