#include "files/text_writer.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "base/errors.h"
#include "files/file_lock.h"
#include "files/io.h"
#include "files/names.h"

namespace parvelt {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of links

// The rename is durable only once the folder itself is on the disk.
void SyncFolder(const std::string& dir) {
  int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
}

// The file a chain of symbolic links leads to (which need not exist yet), or the path itself.
ErrorCode FollowLinks(std::string path, std::string& out) {
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    char link[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    if (n < 0) {
      if (errno != EINVAL && errno != ENOENT) return FileErrorCode(errno);
      out = path;
      return kOk;
    }
    const std::string next(link, static_cast<size_t>(n));
    if (next.front() == '/') {
      path = next;
    } else {
      path = SplitPath(path).dir.append("/").append(next);
    }
  }
  return kBadFileName;
}

// A name no other save uses, beside the target: O_EXCL refuses any that exists.
ErrorCode CreateTemp(const std::string& target, mode_t mode, std::string& temp, int& fd) {
  static unsigned counter = 0;
  for (int tries = 0; tries < 100; ++tries) {
    // The process and a random number tell apart the saves of stations on other machines.
    unsigned long salt = 0;
    if (getrandom(&salt, sizeof salt, GRND_NONBLOCK) != sizeof salt) salt = 0;
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%d-%lx-%u.tmp", static_cast<int>(getpid()), salt,
                  ++counter);
    temp = target + suffix;
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) return kOk;
    if (errno != EEXIST) return CreateErrorCode(errno);
  }
  return kNameExists;
}

// The old file's mode, owner and group on the new one; the owner only where the process may.
void TakeOver(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    // Another user's file: the new one is the saver's own, in the old group where it may be.
    fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  fchmod(fd, old.st_mode & 07777);
}

}  // namespace

TextWriter::TextWriter(int fd, std::string temp, std::string target, Clock& clock)
    : fd_(fd), temp_(std::move(temp)), target_(std::move(target)), clock_(clock) {}

TextWriter::~TextWriter() {
  if (fd_ >= 0) close(fd_);
  if (tempExists_) unlink(temp_.c_str());
}

ErrorCode TextWriter::Open(const std::string& dir, std::string_view name, Clock& clock,
                           std::unique_ptr<TextWriter>& out) {
  std::string found = FindName(dir, name);
  if (found.empty()) found = name;
  std::string target;
  if (const ErrorCode code = FollowLinks(DataPath(dir, found), target)) return code;
  struct stat old {};
  const bool replacing = stat(target.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode))
    return S_ISDIR(old.st_mode) ? kPathAccessError : kDeviceUnavailable;
  std::string temp;
  int fd = -1;
  if (const ErrorCode code = CreateTemp(target, replacing ? 0600 : kNewFileMode, temp, fd))
    return code;
  if (replacing) TakeOver(fd, old);
  out.reset(new TextWriter(fd, temp, target, clock));
  return kOk;
}

// A save that failed half-way must not replace the old file.
void TextWriter::Discard() {
  unlink(temp_.c_str());
  tempExists_ = false;
  close(fd_);
  fd_ = -1;
}

ErrorCode TextWriter::Write(std::string_view bytes) {
  if (fd_ < 0) return kChannelNotOpen;
  const ErrorCode code = WriteAll(fd_, bytes) < bytes.size() ? FileErrorCode(errno) : kOk;
  if (code != kOk) Discard();
  return code;
}

// The rename waits for the lock of the file it replaces, so saves from several stations, and the
// appenders of a log, take their turns; a file that is not there yet has no lock to wait for.
ErrorCode TextWriter::Close() {
  if (fd_ < 0) return kOk;
  ErrorCode code = kOk;
  if (fsync(fd_) != 0) code = FileErrorCode(errno);
  if (close(fd_) != 0 && code == kOk) code = FileErrorCode(errno);
  fd_ = -1;
  if (code != kOk) return code;  // the destructor removes the temporary file
  int held = -1;
  code = OpenLocked(target_, clock_, held);
  if (code != kOk && code != kFileNotFound) return code;
  code = rename(temp_.c_str(), target_.c_str()) == 0 ? kOk : FileErrorCode(errno);
  if (held >= 0) close(held);
  if (code != kOk) return code;
  tempExists_ = false;
  SyncFolder(SplitPath(target_).dir);
  return kOk;
}

}  // namespace parvelt
