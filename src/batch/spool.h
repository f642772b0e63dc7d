// The input of a batch, read twice in the same memory whatever its size: once to check every row,
// once to print them. A regular file is read again from where it began. Anything else (a pipe,
// a FIFO, a terminal, standard input that is not a file) cannot be read twice, so the first pass
// copies what it reads into a temporary file in TMPDIR (default /tmp), made with mode 0600 and
// unlinked at once, so that it goes with the process however that ends; the second pass reads
// the copy. A copy that cannot be written (a full temporary folder) ends the first pass with
// the reason, and nothing is printed.
//
// A read that would wait (a pipe whose writer is slow or silent, a FIFO with no writer yet)
// waits in ppoll with SIGINT, SIGTERM and SIGHUP let through only there, so that a stop signal
// ends the wait at once whenever it comes; the batch then stops with nothing printed.
#pragma once

#include <sys/stat.h>

#include <iosfwd>
#include <string>

#include "batch/csv_input.h"

namespace parvelt {

class BatchInput : public ByteSource {
 public:
  BatchInput() = default;
  BatchInput(const BatchInput&) = delete;
  BatchInput& operator=(const BatchInput&) = delete;
  ~BatchInput() override;

  // The named file, or for "-" standard input: the descriptor inFd, or (inFd < 0) the stream.
  // stop says whether a signal asked the batch to stop. False, with the reason, when the file
  // cannot be opened.
  bool Open(const std::string& file, std::istream& in, int inFd, int (*stop)(), std::string& why);
  // Reads from the start again, for the second pass; false with the reason (the file changed).
  bool Rewind(std::string& why);
  long Read(char* to, size_t size, std::string& why) override;
  // The signal that stopped the reading, or 0.
  int StoppedBy() const { return stoppedBy_; }

 private:
  long ReadFirst(char* to, size_t size, std::string& why);
  bool Keep(const char* bytes, size_t size, std::string& why) const;
  bool WaitReadable();

  std::istream* in_ = nullptr;
  int fd_ = -1;
  bool ownFd_ = false;
  bool regular_ = false;
  off_t start_ = 0;
  struct stat opened_ {};
  int spool_ = -1;
  bool second_ = false;
  int (*stop_)() = nullptr;
  int stoppedBy_ = 0;
};

}  // namespace parvelt
