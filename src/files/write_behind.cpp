// Two blocks: the caller gathers into one while the thread writes the other, and they change
// places when the thread has written its own. An output that fits in one block is written by the
// caller at the end and never starts the thread.
//
// parvelt --log-csv writes standard output's descriptor through here, in 1 MB blocks; where that
// is a pipe, main first widens it to 1 MB (WidenPipe, files/io.h), so its reader is not woken
// every 64 KiB. A log printout to a plain file goes through here too (FilePrinter). Where no
// thread can be made (a user at the limit of their processes), the caller writes every block
// itself. The thread is started by StartQuietThread (base/signals.h), which blocks every signal
// but SIGPIPE for it, so the program's handlers stay on the main thread and a vanished pipe reader
// still ends `--log-csv | head` as before. The first failed write is kept and nothing after it
// is written; the caller sees it when it hands over the next block and at the end, where it
// flushes before any message, so the message follows the bytes written.
#include "files/write_behind.h"

#include <cerrno>
#include <cstring>

#include "base/signals.h"
#include "files/io.h"

namespace parvelt {

WriteBehind::WriteBehind(int fd, size_t blockSize)
    : fd_(fd),
      blockSize_(blockSize),
      gather_(std::make_unique_for_overwrite<char[]>(blockSize)),
      gatherRoom_(blockSize),
      writing_(std::make_unique_for_overwrite<char[]>(blockSize)),
      writingRoom_(blockSize) {}

WriteBehind::~WriteBehind() {
  Finish();
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    work_.notify_one();
    thread_.join();
  }
}

char* WriteBehind::Room(size_t size) {
  if (used_ + size > gatherRoom_) {
    if (used_ > 0) HandOver();
    if (size > gatherRoom_) {
      gather_ = std::make_unique_for_overwrite<char[]>(size);
      gatherRoom_ = size;
    }
  }
  return gather_.get() + used_;
}

void WriteBehind::Commit(const char* end) {
  used_ = static_cast<size_t>(end - gather_.get());
  if (used_ >= blockSize_) HandOver();
}

void WriteBehind::Append(std::string_view bytes) {
  char* at = Room(bytes.size());
  std::memcpy(at, bytes.data(), bytes.size());
  Commit(at + bytes.size());
}

void WriteBehind::HandOver() {
  if (!thread_.joinable() && (alone_ || !StartQuietThread(
                                            thread_, [this] { Run(); }, true))) {
    // No thread to be had: the caller writes each block itself.
    alone_ = true;
    WriteHere();
    return;
  }
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return toWrite_ == 0; });
  std::swap(gather_, writing_);
  std::swap(gatherRoom_, writingRoom_);
  toWrite_ = used_;
  used_ = 0;
  seenError_ = error_;
  lock.unlock();
  work_.notify_one();
}

int WriteBehind::Finish() {
  if (thread_.joinable()) {
    if (used_ > 0) HandOver();
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return toWrite_ == 0; });
    seenError_ = error_;
    return error_;
  }
  WriteHere();
  return error_;
}

// Never handed over (a block or less, or no thread), the gathered bytes are written here.
void WriteBehind::WriteHere() {
  if (used_ > 0 && error_ == 0) {
    if (WriteAll(fd_, std::string_view(gather_.get(), used_)) < used_) error_ = errno;
  }
  used_ = 0;
  seenError_ = error_;
}

void WriteBehind::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return toWrite_ > 0 || done_; });
    if (toWrite_ == 0) return;
    const std::string_view block(writing_.get(), toWrite_);
    const bool failed = error_ != 0;
    lock.unlock();
    int code = 0;
    if (!failed && WriteAll(fd_, block) < block.size()) code = errno;
    lock.lock();
    if (code != 0 && error_ == 0) error_ = code;
    toWrite_ = 0;
    idle_.notify_one();
  }
}

}  // namespace parvelt
