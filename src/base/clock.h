// The clock: the date and time texts the program shows and logs, and monotonic time for pauses,
// the idle timer and the menu's once-a-second clock. The fake one runs in virtual time so that
// tests never sleep and never touch the system clock.
#pragma once

#include <cstdint>
#include <string>

namespace parvelt {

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
};

// Virtual time: starts at the given local date and time and moves only by Advance.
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
