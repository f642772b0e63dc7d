// Faults of the operating system put into the test executable, for code that calls it directly:
// the test binary defines its own read() and fcntl(), which the program's layers linked into it
// call instead of the C library's. Unarmed, read() goes on to the next read() (a sanitizer's or
// the C library's) and fcntl() straight to the system call.
//
// - A read fault: every read() of one file (by device and inode) from a given offset on fails
//   with EIO, as a disk with a bad block would.
// - The record locks taken out: with PARVELT_TEST_NO_LOCKS=1 in the environment, every lock
//   request succeeds without locking, to show that the multi-station tests fail without locks.
#pragma once

#include <sys/types.h>

#include <string>

namespace parvelt::test {

// Arms the read fault for the file at path from offset on; false when the file is not there.
bool FailReadsFrom(const std::string& path, off_t offset);
void StopFailingReads();

// Whether the lock requests are passed to the system (PARVELT_TEST_NO_LOCKS unset).
bool LocksInForce();

}  // namespace parvelt::test
