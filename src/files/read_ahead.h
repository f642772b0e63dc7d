// A read-ahead of a regular file for the item reader: a worker thread read(2)s the next blocks of
// the descriptor, one after the other from where it stands, into a ring of kSlots buffers and
// hands them over in order, each with its byte count, or the end (a read that returned 0) or a
// failed read's errno; the reader works on one block while the kernel copies the next ones.
//
// The ring: the reader holds at most one slot (the block it works on) until it asks for the next;
// the worker fills the free slots after the filled ones. The worker sleeps while the ring is full
// (until half of it is free again) and for good once it has met the end or an error; the reader
// sleeps while nothing is filled (until a few slots are, or the worker has stopped). Neither
// polls: a reader that waits for a key with its file open costs no CPU. The worker blocks every
// signal, so the program's signals (the lock wait's ticker, a resize, an interrupt) are all the
// main thread's, and reads through Restarted like every read of a data file. Its reads are of the
// same size and at the same offsets as the reader's own would be, so a read that fails does so at
// the same byte of the text.
#pragma once

#include <sys/types.h>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace parvelt {

class ReadAhead {
 public:
  static constexpr size_t kSlots = 16;
  // Slots of blockSize bytes read, and slack bytes after each that a scan may read past the data.
  ReadAhead(size_t blockSize, size_t slack);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Starts the worker on fd from its present offset; false when no thread could be made (the
  // caller then reads itself). Only when stopped.
  bool Start(int fd);
  // Stops the worker, waiting for a read in flight, and forgets the blocks not taken: the
  // descriptor then stands after the last block the worker read, taken or not.
  void Stop();
  bool Running() const { return worker_.joinable(); }

  struct Block {
    char* data;     // blockSize bytes and the slack, of which bytes are the file's
    ssize_t bytes;  // > 0: data; 0: the end; -1: a failed read, its errno in error
    int error;
  };
  // Gives back the block taken last (its data is then the worker's again) and waits for the next.
  // After the end or an error, Stop before anything else.
  Block Next();

 private:
  void Work();
  size_t Free() const { return kSlots - held_ - filled_; }
  char* SlotData(size_t slot) { return storage_.data() + slot * stride_; }

  size_t blockSize_;
  size_t stride_;
  std::vector<char> storage_;
  std::array<ssize_t, kSlots> bytes_{};
  std::array<int, kSlots> errors_{};
  int fd_ = -1;
  std::mutex mutex_;
  std::condition_variable filledOne_;  // the reader waits on it
  std::condition_variable freedOne_;   // the worker waits on it
  size_t first_ = 0;   // the oldest slot not free: the one held, else the next to take
  size_t held_ = 0;    // 1 while the reader holds slot first_
  size_t filled_ = 0;  // slots filled after the held one, not yet taken
  bool stop_ = false;
  bool stopped_ = false;  // the worker has met the end or an error and reads no more
  bool readerWaits_ = false;
  bool workerWaits_ = false;
  std::thread worker_;
};

// The item reader starts a worker once it has read this many whole blocks itself in a row since
// the open or a seek: then more is likely to come.
inline constexpr int kReadAheadAfter = 4;

// While off, the item reader reads every block itself: its tests run both ways. On by default.
void UseReadAhead(bool on);
bool ReadAheadInUse();

}  // namespace parvelt
