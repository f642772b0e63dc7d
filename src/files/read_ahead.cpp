// The text reader reads the first four 64 KiB blocks after an open or a seek itself. When they
// were all whole and the file is regular, it starts the worker, which reads the following blocks
// from the same descriptor into a ring of 16 slots of 64 KiB and 64 bytes of slack; the slots
// then become the reader's buffer in turn. The worker sleeps when the ring is full (until half of
// it is free), the reader when fewer than four blocks are ready, both on condition variables. A
// from.shp, or the viewer's step back (a seek and up to 1,023 records), never starts the thread.
// When the worker hands over the end, the reader joins it and reads on itself from where it
// stopped, so records another station appends meanwhile are seen as before; a seek and the
// reader's destructor stop and join the worker, waiting for a read in flight, before they move or
// close the descriptor. The thread is started by StartQuietThread (base/signals.h), which blocks
// every signal for it before it runs.
#include "files/read_ahead.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "base/signals.h"
#include "files/io.h"

namespace parvelt {

namespace {

std::atomic<bool> readAheadOn{true};

// The reader is woken when this many blocks are ready (or the worker has stopped), so that a
// reader faster than the kernel is not woken for every block.
constexpr size_t kWakeReader = 4;

}  // namespace

void UseReadAhead(bool on) { readAheadOn.store(on); }

bool ReadAheadInUse() { return readAheadOn.load(std::memory_order_relaxed); }

ReadAhead::ReadAhead(size_t blockSize, size_t slack)
    : blockSize_(blockSize), stride_(blockSize + slack), storage_(kSlots * stride_) {}

ReadAhead::~ReadAhead() { Stop(); }

bool ReadAhead::Start(int fd) {
  fd_ = fd;
  first_ = 0;
  held_ = 0;
  filled_ = 0;
  stop_ = false;
  stopped_ = false;
  return StartQuietThread(worker_, [this] { Work(); });
}

void ReadAhead::Stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  freedOne_.notify_one();
  worker_.join();
}

ReadAhead::Block ReadAhead::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (held_ == 1) {
    first_ = (first_ + 1) % kSlots;
    held_ = 0;
    if (workerWaits_ && Free() == kSlots / 2) freedOne_.notify_one();
  }
  if (filled_ < kWakeReader && !stopped_) {
    readerWaits_ = true;
    filledOne_.wait(lock, [this] { return filled_ >= kWakeReader || stopped_; });
    readerWaits_ = false;
  }
  // Once stopped, the worker's last slot holds the end or the error; a call after it gets the end.
  if (filled_ == 0) return {nullptr, 0, 0};
  held_ = 1;
  --filled_;
  return {SlotData(first_), bytes_[first_], errors_[first_]};
}

void ReadAhead::Work() {
  for (;;) {
    size_t slot = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (Free() == 0 && !stop_) {
        workerWaits_ = true;
        freedOne_.wait(lock, [this] { return Free() >= kSlots / 2 || stop_; });
        workerWaits_ = false;
      }
      if (stop_) return;
      slot = (first_ + held_ + filled_) % kSlots;
    }
    // The slot is the worker's alone until it is counted as filled.
    char* data = SlotData(slot);
    const ssize_t n = Restarted([&] { return read(fd_, data, blockSize_); });
    const int error = n < 0 ? errno : 0;
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      bytes_[slot] = n;
      errors_[slot] = error;
      ++filled_;
      if (n <= 0) stopped_ = true;
      wake = readerWaits_ && (filled_ >= kWakeReader || stopped_);
    }
    if (wake) filledOne_.notify_one();
    if (n <= 0) return;
  }
}

}  // namespace parvelt
