/*
 * Gives a batch its input twice. Open settles the source: a regular file needs no copy, anything
 * else gets a spool file. During the first pass Read goes through ReadFirst, which heeds stop
 * signals, and Keep copies the bytes to the spool where there is one. Rewind then switches Read to
 * the file itself or to the spool, so it must be called only when the first pass has reached the
 * end.
 */
#include "batch/spool.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <istream>

#include "files/io.h"

namespace parvelt {

namespace {

std::string TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// A file of the folder no other process can open: made unlinked where the file system can,
// else unlinked at once.
int UnlinkedFile(const std::string& dir) {
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // These errors mean that the file system or kernel lacks O_TMPFILE, so the named way is tried;
  // with others, such as a full disk, the failure is returned with errno intact for Open's
  // message.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string path = dir + "/parvelt-batch-XXXXXX";
  fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) unlink(path.c_str());
  return fd;
}

std::string StopText(int sig) {
  return "stopped by signal " + std::to_string(sig) + " (" + strsignal(sig) + ") while reading";
}

}  // namespace

BatchInput::~BatchInput() {
  // A descriptor handed in as inFd stays the caller's to close.
  if (ownFd_ && fd_ >= 0) close(fd_);
  if (spool_ >= 0) close(spool_);
}

bool BatchInput::Open(const std::string& file, std::istream& in, int inFd, int (*stop)(),
                      std::string& why) {
  stop_ = stop;
  if (file == "-" && inFd < 0) {
    in_ = &in;
  } else if (file == "-") {
    fd_ = inFd;
  } else {
    // Not blocking, so that opening a FIFO with no writer does not wait where no signal reaches.
    fd_ = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    ownFd_ = fd_ >= 0;
    if (fd_ < 0) {
      why = std::strerror(errno);
      return false;
    }
  }
  // Opening a directory for reading succeeds, so it has to be refused here.
  if (fd_ >= 0 && fstat(fd_, &opened_) == 0 && S_ISDIR(opened_.st_mode)) {
    why = std::strerror(EISDIR);
    return false;
  }
  regular_ = fd_ >= 0 && S_ISREG(opened_.st_mode);
  // Standard input may be a file already read in part, so the second pass must return to this
  // offset and not to 0.
  if (regular_) start_ = lseek(fd_, 0, SEEK_CUR);
  regular_ = regular_ && start_ >= 0;
  if (!regular_ && (spool_ = UnlinkedFile(TempFolder())) < 0) {
    why = "cannot make a temporary file in " + TempFolder() +
          " (TMPDIR) to keep the input in: " + std::strerror(errno);
    return false;
  }
  return true;
}

// Waits until the descriptor can be read; false when a stop signal came first.
bool BatchInput::WaitReadable() {
  sigset_t stopping, old;
  sigemptyset(&stopping);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopping, sig);
  // Blocked before stop_ is asked: a signal that comes between the question and the wait stays
  // pending until ppoll puts the old mask back, and then interrupts it. Unblocked, it could be
  // handled just before the wait and leave ppoll sleeping.
  pthread_sigmask(SIG_BLOCK, &stopping, &old);
  bool readable = true;
  for (;;) {
    if (stop_ != nullptr && (stoppedBy_ = stop_()) != 0) {
      readable = false;
      break;
    }
    pollfd p{fd_, POLLIN, 0};
    const int n = ppoll(&p, 1, nullptr, &old);
    // EINTR goes round to ask stop_ again; another error counts as readable, so that the read
    // itself reports it.
    if (n > 0 || (n < 0 && errno != EINTR)) break;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return readable;
}

bool BatchInput::Keep(const char* bytes, size_t size, std::string& why) const {
  while (size > 0) {
    const ssize_t n = Restarted([&] { return write(spool_, bytes, size); });
    if (n <= 0) {
      why = "cannot keep a copy of the input in " + TempFolder() +
            " (TMPDIR): " + std::strerror(n < 0 ? errno : ENOSPC) +
            "; a pipe is kept there while it is checked: give TMPDIR a folder with room";
      return false;
    }
    // A write may take only part of the bytes, so the rest goes round again.
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

long BatchInput::ReadFirst(char* to, size_t size, std::string& why) {
  if (stop_ != nullptr && (stoppedBy_ = stop_()) != 0) {
    why = StopText(stoppedBy_);
    return -1;
  }
  if (in_ != nullptr) {
    in_->read(to, static_cast<std::streamsize>(size));
    if (in_->bad()) why = "cannot read standard input";
    // A short last read sets eof and fail but not bad, so gcount still gives its bytes, and 0 at
    // the end.
    return in_->bad() ? -1 : static_cast<long>(in_->gcount());
  }
  for (;;) {
    if (!regular_ && !WaitReadable()) {
      why = StopText(stoppedBy_);
      return -1;
    }
    const ssize_t n = read(fd_, to, size);
    if (n >= 0) return static_cast<long>(n);
    // The descriptor may be non-blocking, so EAGAIN after a wait means waiting again, not failure.
    if (errno != EAGAIN && errno != EINTR) {
      why = std::strerror(errno);
      return -1;
    }
  }
}

long BatchInput::Read(char* to, size_t size, std::string& why) {
  if (second_) {
    const int fd = regular_ ? fd_ : spool_;
    const ssize_t n = Restarted([&] { return read(fd, to, size); });
    if (n < 0) why = std::strerror(errno);
    return static_cast<long>(n);
  }
  const long n = ReadFirst(to, size, why);
  // Bytes reach the caller only once they are in the spool, so the second pass cannot lack a row
  // that was checked.
  if (n > 0 && !regular_ && !Keep(to, static_cast<size_t>(n), why)) return -1;
  return n;
}

bool BatchInput::Rewind(std::string& why) {
  second_ = true;
  if (!regular_) {
    if (lseek(spool_, 0, SEEK_SET) == 0) return true;
    why = std::strerror(errno);
    return false;
  }
  struct stat now {};
  // The same size and modification time, to the nanosecond, are taken to mean the same content.
  if (fstat(fd_, &now) != 0 || now.st_size != opened_.st_size ||
      now.st_mtim.tv_sec != opened_.st_mtim.tv_sec ||
      now.st_mtim.tv_nsec != opened_.st_mtim.tv_nsec) {
    why = "changed while it was being checked: run the batch again";
    return false;
  }
  if (lseek(fd_, start_, SEEK_SET) == start_) return true;
  why = std::strerror(errno);
  return false;
}

}  // namespace parvelt
