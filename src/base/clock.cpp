#include "base/clock.h"

#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

namespace parvelt {

int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

namespace {

// "aa-bb-cccc" or "aa:bb:cc": a and b in two digits at least, c in lastWidth (2 or 4). A log
// printout reads the date and time at every page, so the usual values skip snprintf.
std::string Format(int a, char sep, int b, int c, int lastWidth) {
  const int lastLimit = lastWidth == 4 ? 10000 : 100;
  if (a < 0 || a > 99 || b < 0 || b > 99 || c < 0 || c >= lastLimit) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d%c%02d%c%0*d", a, sep, b, sep, lastWidth, c);
    return buf;
  }
  std::string text(static_cast<size_t>(6 + lastWidth), sep);
  const auto two = [&](size_t at, int value) {
    text[at] = static_cast<char>('0' + value / 10);
    text[at + 1] = static_cast<char>('0' + value % 10);
  };
  two(0, a);
  two(3, b);
  if (lastWidth == 4) {
    two(6, c / 100);
    two(8, c % 100);
  } else {
    two(6, c);
  }
  return text;
}

// A log printout reads the date and time at every page, thousands of pages a second, and the
// conversion to local time costs more than the rest of a page header: it is made once a second,
// each thread keeping its own.
struct tm LocalNow(long* usec = nullptr) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  if (usec) *usec = tv.tv_usec;
  thread_local time_t second = -1;
  thread_local struct tm local {};
  if (tv.tv_sec != second) {
    localtime_r(&tv.tv_sec, &local);
    second = tv.tv_sec;
  }
  return local;
}

int SetWall(struct tm t) {
  t.tm_isdst = -1;
  time_t when = mktime(&t);
  if (when == static_cast<time_t>(-1)) return EINVAL;
  struct timeval tv {
    when, 0
  };
  return settimeofday(&tv, nullptr) == 0 ? 0 : errno;
}

void Tick(int /*signal*/) {}

// SIGALRM with a handler that does nothing, without SA_RESTART, every periodUs of real time; a
// tick that lands just before a wait begins only delays the look at the clock to the next one.
class AlarmTicker : public Ticker {
 public:
  explicit AlarmTicker(long periodUs) {
    struct sigaction tick {};
    tick.sa_handler = Tick;
    sigemptyset(&tick.sa_mask);
    sigaction(SIGALRM, &tick, &oldAction_);
    const itimerval every{{0, periodUs}, {0, periodUs}};
    setitimer(ITIMER_REAL, &every, &oldTimer_);
  }
  ~AlarmTicker() override {
    setitimer(ITIMER_REAL, &oldTimer_, nullptr);
    sigaction(SIGALRM, &oldAction_, nullptr);
  }
  AlarmTicker(const AlarmTicker&) = delete;
  AlarmTicker& operator=(const AlarmTicker&) = delete;

 private:
  struct sigaction oldAction_ {};
  itimerval oldTimer_{};
};

constexpr long kFakeTickUs = 500;  // the real time between two of the fake clock's ticks
constexpr int kFakePollMs = 1;     // the most real time the fake clock's Poll waits

class FakeTicker : public AlarmTicker {
 public:
  FakeTicker(FakeClock& clock, int tickMs)
      : AlarmTicker(kFakeTickUs), clock_(clock), tickMs_(tickMs) {}
  void Broken() override { clock_.Advance(tickMs_); }

 private:
  FakeClock& clock_;
  int tickMs_;
};

}  // namespace

std::string SystemClock::DateText() const {
  struct tm t = LocalNow();
  return Format(t.tm_mon + 1, '-', t.tm_mday, t.tm_year + 1900, 4);
}

std::string SystemClock::TimeText() const {
  struct tm t = LocalNow();
  return Format(t.tm_hour, ':', t.tm_min, t.tm_sec, 2);
}

int SystemClock::SecondsSinceMidnight() const {
  struct tm t = LocalNow();
  return t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

int64_t SystemClock::NowMs() const {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int SystemClock::MsToNextSecond() const {
  long usec = 0;
  LocalNow(&usec);
  return static_cast<int>(1000 - usec / 1000);
}

int SystemClock::SetDate(int month, int day, int year) {
  struct tm t = LocalNow();
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_year = year - 1900;
  return SetWall(t);
}

int SystemClock::SetTime(int hour, int minute, int second) {
  struct tm t = LocalNow();
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return SetWall(t);
}

int SystemClock::Poll(pollfd* fds, nfds_t count, int timeoutMs) {
  return poll(fds, count, timeoutMs);
}

std::unique_ptr<Ticker> SystemClock::StartTicker(int tickMs) {
  return std::make_unique<AlarmTicker>(std::max(1, tickMs) * 1000L);
}

FakeClock::FakeClock(int month, int day, int year, int hour, int minute, int second) {
  wallMs_ = (DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second) * 1000;
}

std::string FakeClock::DateText() const {
  int y, m, d;
  CivilFromDays(wallMs_ / 86400000, y, m, d);
  return Format(m, '-', d, y, 4);
}

std::string FakeClock::TimeText() const {
  int s = SecondsSinceMidnight();
  return Format(s / 3600, ':', s / 60 % 60, s % 60, 2);
}

int FakeClock::SecondsSinceMidnight() const { return static_cast<int>(wallMs_ / 1000 % 86400); }

int FakeClock::MsToNextSecond() const { return static_cast<int>(1000 - wallMs_ % 1000); }

int FakeClock::SetDate(int month, int day, int year) {
  if (setError != 0) return setError;
  int64_t msOfDay = wallMs_ % 86400000;
  wallMs_ = DaysFromCivil(year, month, day) * 86400000 + msOfDay;
  return 0;
}

int FakeClock::SetTime(int hour, int minute, int second) {
  if (setError != 0) return setError;
  int64_t day = wallMs_ / 86400000;
  wallMs_ = day * 86400000 + (hour * 3600 + minute * 60 + second) * 1000LL;
  return 0;
}

int FakeClock::Poll(pollfd* fds, nfds_t count, int timeoutMs) {
  if (timeoutMs < 0) return poll(fds, count, -1);
  const int ready = poll(fds, count, std::min(timeoutMs, kFakePollMs));
  if (ready == 0) Advance(timeoutMs);
  return ready;
}

std::unique_ptr<Ticker> FakeClock::StartTicker(int tickMs) {
  return std::make_unique<FakeTicker>(*this, tickMs);
}

void FakeClock::Advance(int64_t ms) {
  monoMs_ += ms;
  wallMs_ += ms;
}

}  // namespace parvelt
