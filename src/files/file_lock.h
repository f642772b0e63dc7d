// Exclusive record locks between stations sharing one data folder. Every change of a shared file
// (an append to the log, its deletion or renaming, a save of the return address) holds a write
// lock over the whole file, taken on an open file description (F_OFD_SETLK where the kernel has
// it, else the classic per-process lock); both kinds work over NFS and SMB and are released when
// the descriptor is closed. Readers take no lock. Nothing here throws for a failed operation:
// every call returns kOk or a code of base/errors.h.
#pragma once

#include <string>

namespace parvelt {

// How long a station waits for another to finish with a file before it reports the failure.
inline constexpr int kLockWaitMs = 10'000;

// Takes the write lock of the whole file open on fd, waiting up to kLockWaitMs; kPermissionDenied
// when another holder keeps it that long (the code DOS gave for a file locked by another station).
int LockWholeFile(int fd);
// The same with a read lock (F_RDLCK), which keeps every writer out as well.
int LockWholeFile(int fd, short type);

// Gives the lock back before the descriptor is closed.
void UnlockWholeFile(int fd);

// Whether fd is still the file that path names: not renamed away or deleted by another station.
bool StillNamed(int fd, const std::string& path);

// Opens the file at path, without creating it, and locks it: a write lock, or a read lock where
// the file may not be opened for writing (a read-only file can still be deleted or renamed, and a
// read lock keeps the appenders out just the same). A file renamed or
// deleted by another station while this one waited is looked up again, so on kOk fd is the file
// the path names at the moment the lock is held. kFileNotFound when there is none.
int OpenLocked(const std::string& path, int& fd);

}  // namespace parvelt
