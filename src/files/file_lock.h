// Exclusive record locks between stations sharing one data folder. Every change of a shared file
// (an append to the log, its deletion or renaming, a save of the return address) holds a write
// lock over the whole file. The locks are open file description locks (F_OFD_SETLK, Linux 3.15 and
// later, so every kernel the program is built for): they belong to the open file description, not
// to the process, so closing a descriptor releases the lock taken through it and no other, even
// when the process holds the same file open elsewhere (the classic per-process fcntl lock would be
// lost by closing any descriptor of the file). They work over NFS (through its lock manager) and
// SMB. Readers take no lock. Nothing here throws for a failed operation: every call returns kOk or
// a code of base/errors.h.
#pragma once

#include <fcntl.h>

#include <string>

#include "base/clock.h"
#include "base/errors.h"

namespace parvelt {

// How long a station waits for another to finish with a file before it reports the failure.
inline constexpr int kLockWaitMs = 10'000;

// Takes the lock of the whole file open on fd (a write lock, or a read lock, F_RDLCK, which keeps
// every writer out as well), waiting up to kLockWaitMs of the clock's time; kPermissionDenied when
// another holder keeps it that long (the code DOS gave for a file locked by another station).
[[nodiscard]] ErrorCode LockWholeFile(int fd, Clock& clock, short type = F_WRLCK);

// Gives the lock back before the descriptor is closed.
void UnlockWholeFile(int fd);

// Whether fd is still the file that path names: not renamed away or deleted by another station.
[[nodiscard]] bool StillNamed(int fd, const std::string& path);

// Opens the file at path, without creating it, and locks it: a write lock, or a read lock where
// the file may not be opened for writing (a read-only file can still be deleted or renamed, and a
// read lock keeps the appenders out just the same). A file renamed or deleted by another station
// while this one waited is looked up again, so on kOk fd is the file the path names at the moment
// the lock is held; closing fd gives the lock back. kFileNotFound when there is none.
[[nodiscard]] ErrorCode OpenLocked(const std::string& path, Clock& clock, int& fd);

}  // namespace parvelt
