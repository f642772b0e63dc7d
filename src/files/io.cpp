#include "files/io.h"

#include <fcntl.h>
#include <unistd.h>

namespace parvelt {

bool WidenPipe(int fd, int bytes) {
  const int holds = fcntl(fd, F_GETPIPE_SZ);
  if (holds < 0) return false;  // no pipe
  if (holds >= bytes) return true;
  // Refused past the system's limit for one pipe (or a user's for all of theirs): it stays.
  return fcntl(fd, F_SETPIPE_SZ, bytes) >= bytes;
}

size_t WriteAll(int fd, std::string_view bytes, off_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    const char* from = bytes.data() + done;
    const size_t left = bytes.size() - done;
    const ssize_t n = Restarted([&] {
      return offset < 0 ? write(fd, from, left)
                        : pwrite(fd, from, left, offset + static_cast<off_t>(done));
    });
    if (n <= 0) {
      if (n == 0) errno = EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

PathParts SplitPath(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(path)};
  return {slash == 0 ? "/" : std::string(path.substr(0, slash)),
          std::string(path.substr(slash + 1))};
}

}  // namespace parvelt
