// The one wrapper of the system calls that read and write a descriptor, and the one splitter of a
// path. Every read and write of a data file or a printer goes through Restarted, so that a call
// broken by a signal (EINTR: the lock wait's ticker, a window resize, a stop and continue) is made
// again in this one place and nowhere else; a signal that ends the program is seen at the next
// check point, after the call.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace parvelt {

// Makes the call (a read, write, pwrite or send returning -1 with errno on failure) again while
// it is broken by a signal before it moved a byte.
template <typename Call>
auto Restarted(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Writes every byte, at the offset or, when it is negative, at the descriptor's position (a
// device has none); returns how many made it, with errno set when that is fewer (EIO for a write
// that took nothing). For a blocking descriptor: one that may refuse with EAGAIN is the caller's
// to wait on.
[[nodiscard]] size_t WriteAll(int fd, std::string_view bytes, off_t offset = -1);

// A pipe holds 64 KiB unless widened, and the writer of a large output then waits for its reader
// every 64 KiB: a pipe narrower than bytes is widened to them, as far as the system lets it.
// Whether fd is a pipe that now holds at least bytes; anything else is left as it is.
bool WidenPipe(int fd, int bytes);

struct PathParts {
  std::string dir;   // "." for a bare name, "/" for a name in the root
  std::string name;  // what follows the last slash
};
PathParts SplitPath(std::string_view path);

}  // namespace parvelt
