// Output written on a thread of its own: the bytes are gathered in one block while the block
// before goes to the file descriptor, so the kernel's copy of the output runs beside the work that
// makes it. For long outputs to a plain file or a pipe (the CSV export); the thread blocks every
// signal but SIGPIPE, so the program's handlers and timers stay with the thread that set them,
// and it sleeps while it has nothing to write.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace parvelt {

class WriteBehind {
 public:
  // fd stays the caller's: it is not closed here.
  explicit WriteBehind(int fd, size_t blockSize = size_t{1} << 20);
  // Writes what is still gathered and waits for it (Finish).
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Room for size more bytes (any size), where the caller writes them; Commit says where its
  // writing ended. A full block goes to the thread.
  char* Room(size_t size);
  void Commit(const char* end);
  void Append(std::string_view bytes);
  // Everything gathered is written when this returns: 0, or the errno of the first write that
  // failed (after which nothing more was written).
  int Finish();
  // False once a write has been seen to fail: at a hand-over of a block, or by Finish.
  bool Good() const { return seenError_ == 0; }
  // The bytes gathered and not yet handed over.
  size_t Gathered() const { return used_; }

 private:
  void HandOver();   // the gathered block to the thread, once it has written the one before
  void WriteHere();  // the gathered block written by the caller
  void Run();

  int fd_;
  size_t blockSize_;
  std::unique_ptr<char[]> gather_;  // the block being gathered, room for blockSize_ and more
  size_t gatherRoom_;
  size_t used_ = 0;
  std::unique_ptr<char[]> writing_;  // the block the thread writes
  size_t writingRoom_;
  size_t toWrite_ = 0;  // its size; 0 when the thread is idle
  int error_ = 0;       // the first failed write's errno, set by the thread
  int seenError_ = 0;   // error_ as the caller last saw it
  bool done_ = false;
  bool alone_ = false;  // no thread could be made
  std::mutex mutex_;
  std::condition_variable work_;  // a block to write, or done_
  std::condition_variable idle_;  // the thread has written its block
  std::thread thread_;
};

}  // namespace parvelt
