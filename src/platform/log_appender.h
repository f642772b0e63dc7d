// A text file that grows by whole records at its end (the shipping log). The write position is
// the first Ctrl-Z of the last 128 bytes (an editor's end mark, written over), else the end; the
// file is created when missing. Each record goes in one positioned write followed by fsync, and a
// failed write puts back the bytes it overwrote, so the file never keeps half a record.
//
// What a record is stays with its owner: a last line left without its line end is either what a
// killed append left of a record (cut off before the next one) or a line to keep (ended before
// the next record), and the caller's rule says which. Nothing here throws for a failed operation:
// every call returns kOk or a code of platform/errors.h.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

namespace parvelt {

// True when the last line of the text, not empty and without its line end, is what a killed
// append left of a record.
using TornRecordRule = bool (*)(std::string_view lastLine);

class LogAppender {
 public:
  static int Open(const std::string& dir, std::string_view name, TornRecordRule isTorn,
                  std::unique_ptr<LogAppender>& out);
  ~LogAppender();
  LogAppender(const LogAppender&) = delete;
  LogAppender& operator=(const LogAppender&) = delete;

  // One positioned write, then fsync; a failure puts the overwritten bytes back.
  int Write(std::string_view bytes);
  // Every record is on the disk already: just closes.
  int Close();

 private:
  LogAppender(int fd, off_t position);
  int Undo(size_t written);

  int fd_;
  off_t position_;          // where the next write goes
  off_t originalSize_ = 0;  // the size before the first write, for an undo
  std::string tail_;        // the bytes from position_ to the old end, for an undo
  std::string lead_;        // a line end the old last line lacks, written with the first record
};

}  // namespace parvelt
