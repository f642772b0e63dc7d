// Whether a data folder can be shared by stations on several machines (parvelt --check-folder).
//
// The stations keep apart by record locks on the shared files. On a network file system those
// locks keep apart processes of different machines only when the client passes them to the server:
// NFSv4 always does, NFSv3 through its lock manager, SMB by byte-range locks. A mount made with
// `nolock` or `local_lock=posix|all` (NFS) or `nobrl` (SMB) keeps every lock on its own machine,
// where it still works between the stations of that machine, so that nothing shows the fault until
// two machines append at once and a record is lost. The check reads the mount's type and options
// and tries a lock between two processes here; what it cannot try is a second machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace parvelt {

// The mount a folder lies on, as /proc/self/mountinfo gives it.
struct MountFacts {
  std::string point;    // where it is mounted
  std::string type;     // the file system type (nfs, nfs4, cifs, smb3, ext4, tmpfs, fuse.sshfs)
  std::string source;   // what is mounted (server:/export, //server/share, /dev/sda1)
  std::string options;  // the mount's options and the file system's, joined by commas
};

// What the mount means for stations on several machines.
struct MountVerdict {
  bool safe = false;
  std::string locks;   // where record locks go, in a phrase
  std::string reason;  // why it is safe or not
};

// The mount of path (a folder, already resolved to its real path) among mountinfo's lines: the
// one with the longest mount point that holds it, the last such mounted winning.
MountFacts MountOf(std::string_view mountinfo, std::string_view path);

// Judges a mount by its type and options alone.
MountVerdict JudgeMount(const MountFacts& mount);

// Takes a write lock on a new file in dir and has a second process try to take it: empty when the
// second was stopped, else what went wrong. The file is removed again.
std::string TryLockBetweenProcesses(const std::string& dir);

// The whole check of dir: its lines on out, a message on err for a folder that cannot be checked.
// Returns the exit status: 0 safe for stations on several machines, 1 not (the reason given), 2
// no such folder.
int CheckFolder(const std::string& dir, std::string& out, std::string& err);

}  // namespace parvelt
