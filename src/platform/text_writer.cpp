/*
 * Saves a file in three steps: Open empties a temporary file, Write adds to it, and Close syncs it
 * and renames it into place. The steps share two marks: fd_ below zero ends the writing, and
 * tempExists_ tells the destructor whether a temporary file is left to remove.
 */
#include "platform/text_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/errors.h"
#include "platform/names.h"

namespace parvelt {

namespace {

// One write may take only part: if 4 of 10 bytes go, the next call offers the other 6.
int WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileErrorCode(errno);
    done += static_cast<size_t>(n);
  }
  return kOk;
}

// The rename is durable only once the folder itself is on the disk.
void SyncFolder(const std::string& dir) {
  int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
}

}  // namespace

TextWriter::TextWriter(int fd, std::string dir, std::string temp, std::string target)
    : fd_(fd), dir_(std::move(dir)), temp_(std::move(temp)), target_(std::move(target)) {}

TextWriter::~TextWriter() {
  if (fd_ >= 0) close(fd_);
  if (tempExists_) unlink(DataPath(dir_, temp_).c_str());
}

int TextWriter::Open(const std::string& dir, std::string_view name,
                     std::unique_ptr<TextWriter>& out) {
  std::string target = FindName(dir, name);
  if (target.empty()) target = name;
  const std::string temp = target + ".tmp";
  // O_TRUNC clears what a killed save left under this name; O_NOFOLLOW fails on a symbolic link
  // instead of writing through it.
  int fd = open(DataPath(dir, temp).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                0644);
  if (fd < 0) return FileErrorCode(errno);
  out.reset(new TextWriter(fd, dir, temp, target));
  return kOk;
}

// A save that failed half-way must not replace the old file.
void TextWriter::Discard() {
  unlink(DataPath(dir_, temp_).c_str());
  tempExists_ = false;
  close(fd_);
  fd_ = -1;
}

int TextWriter::Write(std::string_view bytes) {
  if (fd_ < 0) return kChannelNotOpen;
  const int code = WriteAll(fd_, bytes);
  if (code != kOk) Discard();
  return code;
}

int TextWriter::Close() {
  // Also reached after a failed Write, whose own code was the report of the lost save.
  if (fd_ < 0) return kOk;
  int code = kOk;
  // The bytes must be on the disk before the rename, or a power cut could leave the target's name
  // on incomplete data.
  if (fsync(fd_) != 0) code = FileErrorCode(errno);
  if (close(fd_) != 0 && code == kOk) code = FileErrorCode(errno);
  fd_ = -1;
  if (code != kOk) return code;  // the destructor removes the temporary file
  // If this fails, tempExists_ stays true and the destructor cleans up.
  if (rename(DataPath(dir_, temp_).c_str(), DataPath(dir_, target_).c_str()) != 0) {
    return FileErrorCode(errno);
  }
  tempExists_ = false;
  SyncFolder(dir_);
  return kOk;
}

}  // namespace parvelt
