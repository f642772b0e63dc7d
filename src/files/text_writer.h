// A file of the data folder replaced whole (from.shp), by any of the stations sharing the folder:
// the bytes go to a temporary file of a name no other save uses (created with O_EXCL beside the
// file that is replaced), which Close makes durable and renames over the target while it holds the
// target's lock, so a failed, abandoned or concurrent save leaves a whole file in place. The target
// is found by the folder's name rule; when it is a symbolic link, the file it leads to is the one
// replaced, and the link stays. The new file takes the old one's mode (and its owner and group
// where the process may give them), or kNewFileMode under the umask when there was none. Nothing
// here throws for a failed operation: every call returns kOk or a code of base/errors.h.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/errors.h"

namespace parvelt {

class TextWriter {
 public:
  // The clock is the one the rename's wait for the target's lock reads.
  [[nodiscard]] static ErrorCode Open(const std::string& dir, std::string_view name, Clock& clock,
                                      std::unique_ptr<TextWriter>& out);
  // An abandoned save removes its temporary file and leaves the target as it was.
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Writes into the temporary file; a failure removes it, and later writes give kChannelNotOpen.
  [[nodiscard]] ErrorCode Write(std::string_view bytes);
  // fsync, then the rename over the target under its lock; closing twice does nothing.
  [[nodiscard]] ErrorCode Close();

 private:
  TextWriter(int fd, std::string temp, std::string target, Clock& clock);
  void Discard();

  int fd_;
  std::string temp_;    // path of the temporary file
  std::string target_;  // path of the file replaced (a link's destination)
  Clock& clock_;
  bool tempExists_ = true;  // until renamed over the target or removed
};

}  // namespace parvelt
