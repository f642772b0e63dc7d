// A file of the data folder replaced whole (from.shp): the bytes go to a temporary file beside it
// (the target's name plus ".tmp"), which Close makes durable and renames over the target, so a
// failed or abandoned save leaves the old file whole. The target keeps the existing file's own
// name, whatever the case it is asked for by, and is created 0644 under the umask. Nothing here
// throws for a failed operation: every call returns kOk or a code of platform/errors.h.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace parvelt {

class TextWriter {
 public:
  static int Open(const std::string& dir, std::string_view name, std::unique_ptr<TextWriter>& out);
  // An abandoned save removes its temporary file and leaves the target as it was.
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Writes into the temporary file; a failure removes it, and later writes give kChannelNotOpen.
  int Write(std::string_view bytes);
  // fsync, then the rename over the target; closing twice does nothing.
  int Close();

 private:
  TextWriter(int fd, std::string dir, std::string temp, std::string target);
  void Discard();

  int fd_;
  std::string dir_;
  std::string temp_;
  std::string target_;
  bool tempExists_ = true;  // until renamed over the target or removed
};

}  // namespace parvelt
