// A text file that grows by whole records at its end (the shipping log), shared by the stations
// of one folder. The write position is the first Ctrl-Z of the last 128 bytes (an editor's end
// mark, written over), else the end; the file is created when missing. Each record goes in one
// positioned write followed by fsync, under the file's lock (files/file_lock.h) from the look
// for the end to the fsync, and a failed write puts back the bytes it overwrote, so the file never
// keeps half a record. A character device as the log (a link to /dev/null) is written plainly;
// a FIFO, a socket or a folder is refused at once.
//
// What a record is stays with its owner: a last line left without its line end is either what a
// killed append left of a record (cut off before the next one) or a line to keep (ended before
// the next record), and the caller's rule says which. Nothing here throws for a failed operation:
// every call returns kOk or a code of base/errors.h.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/errors.h"

namespace parvelt {

// True when the last line of the text, not empty and without its line end, is what a killed
// append left of a record.
using TornRecordRule = bool (*)(std::string_view lastLine);

class LogAppender {
 public:
  // Opens the log and takes its lock (kPermissionDenied when another station keeps it 10 s of
  // the clock's time, which every later wait for the lock reads too).
  [[nodiscard]] static ErrorCode Open(const std::string& dir, std::string_view name,
                                      TornRecordRule isTorn, Clock& clock,
                                      std::unique_ptr<LogAppender>& out);
  ~LogAppender();
  LogAppender(const LogAppender&) = delete;
  LogAppender& operator=(const LogAppender&) = delete;

  // One positioned write, then fsync, and the lock given back; a failure puts the overwritten
  // bytes back. A later write takes the lock again and looks for the end afresh.
  [[nodiscard]] ErrorCode Write(std::string_view bytes);
  // Every record is on the disk already: just closes.
  [[nodiscard]] ErrorCode Close();

 private:
  LogAppender(std::string dir, std::string name, TornRecordRule isTorn, Clock& clock);
  ErrorCode OpenNamed();
  ErrorCode Prepare();
  ErrorCode Drop(ErrorCode code);
  ErrorCode Release(ErrorCode code);
  ErrorCode WriteDevice(std::string_view bytes) const;
  ErrorCode Undo(size_t written);

  std::string dir_;
  std::string name_;
  TornRecordRule isTorn_;
  Clock& clock_;
  std::string path_;  // the file as it was named when it was opened
  int fd_ = -1;
  bool device_ = false;     // a character device: written as it comes
  bool locked_ = false;     // the lock is held: position_ and the rest are of the file as it is
  off_t position_ = 0;      // where the next write goes
  off_t originalSize_ = 0;  // the size before the write, for an undo
  std::string tail_;        // the bytes from position_ to the old end, for an undo
  std::string lead_;        // a line end the old last line lacks, written with the first record
};

}  // namespace parvelt
