// The mount is found in /proc/self/mountinfo (the kernel's own account, with the file system's
// options that `mount` leaves out, local_lock= among them) rather than by statfs, whose magic
// numbers say NFS but not how it was mounted.
#include "files/folder_check.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace parvelt {

namespace {

// The words are views into line, so the text behind it must outlive them. A run of blanks gives no
// empty words.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    // With no further blank, find gives npos and min turns it into the line's end; at then passes
    // the size and the loop stops.
    const size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// mountinfo writes a blank, tab, newline and backslash of a path as \ and three octal digits.
std::string Unescaped(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    // All three digits must be there; a backslash nearer the end is kept as it is. For `\040`
    // strtol in base 8 gives 32, a blank, and the loop's own step completes the four characters
    // passed over.
    const bool octal = text[i] == '\\' && i + 3 < text.size();
    if (octal) {
      plain.push_back(
          static_cast<char>(std::strtol(std::string(text.substr(i + 1, 3)).c_str(), nullptr, 8)));
      i += 3;
    } else {
      plain.push_back(text[i]);
    }
  }
  return plain;
}

// A prefix counts only where a path component ends: /data holds /data/log but not /database. The
// root is taken apart because the byte after its slash is already the next name's.
bool Holds(std::string_view point, std::string_view path) {
  if (point == "/") return true;
  return path.substr(0, point.size()) == point &&
         (path.size() == point.size() || path[point.size()] == '/');
}

// One of the comma-separated options, whole.
bool HasOption(std::string_view options, std::string_view option) {
  size_t at = 0;
  // Comparing whole options keeps "soft" from being found in "softerr".
  while (at <= options.size()) {
    const size_t end = std::min(options.find(',', at), options.size());
    if (options.substr(at, end - at) == option) return true;
    at = end + 1;
  }
  return false;
}

bool IsLocal(std::string_view type) {
  constexpr std::array<std::string_view, 20> kLocal{
      "ext2",    "ext3",    "ext4",  "xfs",      "btrfs",  "tmpfs",   "f2fs",
      "zfs",     "jfs",     "vfat",  "exfat",    "ntfs",   "ntfs3",   "hfs",
      "hfsplus", "overlay", "ramfs", "bcachefs", "nilfs2", "reiserfs"};
  for (std::string_view local : kLocal) {
    if (type == local) return true;
  }
  return false;
}

MountVerdict JudgeNfs(const MountFacts& mount) {
  const std::string_view options = mount.options;
  // A search within the text, unlike HasOption, so that vers=4.1 and vers=4.2 count too. It
  // decides only the wording of locks, not the verdict.
  const bool v4 = mount.type == "nfs4" || options.find("vers=4") != std::string_view::npos;
  // Locks that stay on this machine are looked for before soft, so a mount with both faults is
  // reported for its locks.
  if (HasOption(options, "local_lock=posix") || HasOption(options, "local_lock=all")) {
    return {false, "kept on this machine (local_lock)",
            "the mount keeps record locks on this machine (local_lock=posix or all): mount with "
            "local_lock=none"};
  }
  if (HasOption(options, "nolock")) {
    return {false, "kept on this machine (nolock)",
            "the mount keeps record locks on this machine (nolock): mount without nolock, with the "
            "lock manager running (rpc.statd), or use NFSv4"};
  }
  const std::string locks = v4 ? "passed to the server (part of NFSv4)"
                               : "passed to the server by the NFS lock manager (NLM)";
  if (HasOption(options, "soft")) {
    return {false, locks,
            "a soft mount may give up a write when the server is slow and lose a record: mount "
            "with hard"};
  }
  return {true, locks, "an NFS mount that passes record locks to the server, mounted hard"};
}

}  // namespace

// When no line holds path the facts come back empty, and JudgeMount refuses their empty type as
// unknown.
MountFacts MountOf(std::string_view mountinfo, std::string_view path) {
  MountFacts best;
  std::istringstream lines{std::string(mountinfo)};
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string_view> words = Words(line);
    // Six words stand first, then a varying number of optional ones up to a lone "-". In `36 35
    // 8:1 / /data rw shared:1 - ext4 /dev/sda1 rw` dash stops at 7, so the type is word 8 and the
    // source word 9.
    size_t dash = 6;
    while (dash < words.size() && words[dash] != "-") ++dash;
    if (words.size() < 5 || dash + 3 > words.size()) continue;
    const std::string point = Unescaped(words[4]);
    // Two points of equal length that both hold path are the same point, so letting equals through
    // makes the later mount, which covers the earlier, win.
    if (!Holds(point, path) || point.size() < best.point.size()) continue;
    best = {point, std::string(words[dash + 1]), Unescaped(words[dash + 2]),
            std::string(words[5]) + "," + std::string(words[dash + 3])};
  }
  return best;
}

MountVerdict JudgeMount(const MountFacts& mount) {
  if (mount.type == "nfs" || mount.type == "nfs4") return JudgeNfs(mount);
  if (mount.type == "cifs" || mount.type == "smb3") {
    if (HasOption(mount.options, "nobrl")) {
      return {false, "kept on this machine (nobrl)",
              "the mount does not send record locks to the server (nobrl): mount without nobrl"};
    }
    return {true, "passed to the server as SMB byte-range locks",
            "an SMB mount that passes record locks to the server"};
  }
  if (IsLocal(mount.type)) {
    return {true, "this machine's own",
            "a file system of this machine: the stations that run here share its locks; a machine "
            "that reaches it through a file server needs a mount that passes them (check there)"};
  }
  // Any type not named above is refused, so a new file system counts as unsafe until it is added
  // here.
  return {false, "not known to reach other machines",
          "a file system (" + mount.type +
              ") not known to pass record locks between machines: use NFS or SMB"};
}

std::string TryLockBetweenProcesses(const std::string& dir) {
  // mkstemp writes the name it chose over the X's in path, which the second process opens and
  // unlink removes.
  std::string path = dir + "/.parvelt-lock-check-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return std::string("cannot make a file to lock: ") + std::strerror(errno);
  // Zeroed, for l_len 0 reaches to the end of the file however long, and the open file description
  // commands demand l_pid 0.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  std::string fault;
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    fault = std::string("cannot take a lock: ") + std::strerror(errno);
  } else if (const pid_t child = fork(); child < 0) {
    fault = std::string("cannot start a second process: ") + std::strerror(errno);
  } else if (child == 0) {
    // The file is opened anew because the inherited fd shares the parent's open file description,
    // and a lock asked for through it would not conflict with the parent's.
    const int other = open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock want = lock;
    if (other < 0) _exit(3);
    if (fcntl(other, F_OFD_SETLK, &want) == 0) _exit(1);
    // Exit codes: 0 stopped by the lock, 1 took it, 2 another error, 3 could not open. _exit
    // leaves the buffers and exit handlers copied from the parent alone.
    _exit(errno == EAGAIN || errno == EACCES ? 0 : 2);
  } else {
    int status = 0;
    // A wait broken by a signal is taken up again, since the 0 that status starts with would read
    // as a lock that held.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal has no exit code; 4 puts it among those that could not try.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 4;
    if (code == 1) fault = "a second process took the lock that the first held";
    if (code > 1) fault = "the second process could not try the lock";
  }
  unlink(path.c_str());
  close(fd);
  return fault;
}

int CheckFolder(const std::string& dir, std::string& out, std::string& err) {
  std::array<char, PATH_MAX> real{};
  // MountOf compares path text with mount points, so symbolic links and relative parts must be
  // resolved first.
  if (realpath(dir.c_str(), real.data()) == nullptr) {
    err = "parvelt: " + dir + ": " + std::strerror(errno) + "\n";
    return 2;
  }
  const std::ifstream info("/proc/self/mountinfo");
  std::ostringstream text;
  text << info.rdbuf();
  const MountFacts mount = MountOf(text.str(), real.data());
  const MountVerdict verdict = JudgeMount(mount);
  // Tried whatever the verdict, so the report shows both the mount's rules and what happened here.
  const std::string fault = TryLockBetweenProcesses(real.data());
  out = std::string("folder: ") + real.data() + "\nfile system: " + mount.type + ", " +
        mount.source + " on " + mount.point + " (" + mount.options +
        ")\nrecord locks: " + verdict.locks + "\nlock test: " +
        (fault.empty() ? "a lock taken by one process here stopped another" : fault) + "\n";
  const bool safe = verdict.safe && fault.empty();
  // A mount refused by its options keeps its own reason even when the lock test failed too; that
  // fault already stands on the lock test line.
  out += std::string("stations on several machines: ") + (safe ? "safe: " : "not safe: ") +
         (verdict.safe && !fault.empty() ? "record locks do not work here" : verdict.reason) + "\n";
  return safe ? 0 : 1;
}

}  // namespace parvelt
