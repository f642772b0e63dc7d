// The clock: the date and time texts the program shows and logs, and monotonic time for pauses,
// the idle timer, the menu's once-a-second clock, the lock wait and the printer's stall limit.
// Every wait of the program that is not a wait for a key goes through it (Poll, StartTicker), so
// the fake one can run it in virtual time: tests never sleep out a limit and never touch the
// system clock.
#pragma once

#include <poll.h>

#include <cstdint>
#include <memory>
#include <string>

namespace parvelt {

// While it lives, a blocking system call of the process is broken (it fails with EINTR) at least
// once a tick, so that a wait in the kernel (a lock wait, F_OFD_SETLKW) can look at the clock and
// give up in time; the wait is still woken the moment the kernel can grant it. SIGALRM and the real
// interval timer are the clock's while a ticker runs, and put back as they were when it ends.
class Ticker {
 public:
  virtual ~Ticker() = default;
  // Told after each broken call: the fake clock counts it as a tick gone by.
  virtual void Broken() {}
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::string DateText() const = 0;  // "mm-dd-yyyy"
  virtual std::string TimeText() const = 0;  // "hh:mm:ss", 24-hour
  virtual int SecondsSinceMidnight() const = 0;
  virtual int64_t NowMs() const = 0;       // monotonic milliseconds
  virtual int MsToNextSecond() const = 0;  // until the time text changes
  // Set the wall clock; 0 on success, otherwise an errno value.
  virtual int SetDate(int month, int day, int year) = 0;
  virtual int SetTime(int hour, int minute, int second) = 0;
  // poll(2) with the timeout in this clock's milliseconds (-1: none); no descriptors is a sleep.
  virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;
  // A ticker breaking blocking calls every tickMs of this clock's time.
  virtual std::unique_ptr<Ticker> StartTicker(int tickMs) = 0;
};

class SystemClock : public Clock {
 public:
  std::string DateText() const override;
  std::string TimeText() const override;
  int SecondsSinceMidnight() const override;
  int64_t NowMs() const override;
  int MsToNextSecond() const override;
  int SetDate(int month, int day, int year) override;
  int SetTime(int hour, int minute, int second) override;
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override;
  std::unique_ptr<Ticker> StartTicker(int tickMs) override;
};

// Virtual time: starts at the given local date and time and moves by Advance, and by the waits
// made through it. Poll looks at the descriptors for at most a millisecond of real time and, when
// none is ready, lets its whole timeout pass; a ticker breaks blocking calls every half millisecond
// of real time and each break is a tick gone by. A 10-second limit so passes in a fraction of a
// second, while another process (a lock holder, a printer's reader) still gets real time to act.
class FakeClock : public Clock {
 public:
  explicit FakeClock(int month = 12, int day = 23, int year = 2026, int hour = 10, int minute = 0,
                     int second = 0);
  std::string DateText() const override;
  std::string TimeText() const override;
  int SecondsSinceMidnight() const override;
  int64_t NowMs() const override { return monoMs_; }
  int MsToNextSecond() const override;
  int SetDate(int month, int day, int year) override;
  int SetTime(int hour, int minute, int second) override;
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override;
  std::unique_ptr<Ticker> StartTicker(int tickMs) override;
  void Advance(int64_t ms);
  void AdvanceTo(int64_t monoMs) {
    if (monoMs > monoMs_) Advance(monoMs - monoMs_);
  }

  // When not 0, SetDate and SetTime change nothing and return it, as settimeofday refuses a
  // normal user with EPERM.
  int setError = 0;

 private:
  int64_t monoMs_ = 0;
  int64_t wallMs_ = 0;  // milliseconds since 1970-01-01 00:00 local
};

// Days since 1970-01-01 of a civil date, and back.
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int& year, int& month, int& day);

}  // namespace parvelt
