/*
 * Turns an errno into the program's code through one table with a column for files and one for the
 * printer. The lookups share a linear search, and an errno without a row becomes kDeviceIoError
 * for both. ENOSPC, for example, is kDiskFull (61) for a file but kPrinterOutOfPaper (27) for a
 * printer.
 */
#include "base/errors.h"

#include <cerrno>

namespace parvelt {

namespace {

struct ErrnoRow {
  int err;
  ErrorCode file;
  ErrorCode printer;
};

// clang-format off
constexpr ErrnoRow kErrnoRows[] = {
    {ENOENT,       kFileNotFound,      kPathNotFound},
    {ENOTDIR,      kPathNotFound,      kPathNotFound},
    {EISDIR,       kPathAccessError,   kPathAccessError},
    {ENXIO,        kDeviceUnavailable, kPathNotFound},
    {ENODEV,       kDeviceUnavailable, kPathNotFound},
    {EACCES,       kPermissionDenied,  kPermissionDenied},
    {EPERM,        kPermissionDenied,  kPermissionDenied},
    {EROFS,        kPermissionDenied,  kPermissionDenied},
    {ENOSPC,       kDiskFull,          kPrinterOutOfPaper},
    {EDQUOT,       kDiskFull,          kDiskFull},
    {EEXIST,       kNameExists,        kNameExists},
    {EMFILE,       kTooManyFiles,      kTooManyFiles},
    {ENFILE,       kTooManyFiles,      kTooManyFiles},
    {ENAMETOOLONG, kBadFileName,       kBadFileName},
    {EINVAL,       kBadFileName,       kBadFileName},
    {EIO,          kDeviceIoError,     kPrinterFault},
    {EXDEV,        kRenameAcrossDisks, kRenameAcrossDisks},
    {EAGAIN,       kDeviceIoError,     kPrinterTimeout},
    {ETIMEDOUT,    kDeviceIoError,     kPrinterTimeout},
    {EPIPE,        kDeviceIoError,     kPrinterFault},
    {ECONNRESET,   kDeviceIoError,     kPrinterFault},
};
// clang-format on

const ErrnoRow* Find(int err) {
  // The first match wins, so a second row for the same errno would have no effect.
  for (const ErrnoRow& row : kErrnoRows) {
    if (row.err == err) return &row;
  }
  return nullptr;
}

}  // namespace

// Zero has no row either and comes back as kDeviceIoError, so this is for use after a failure
// only.
ErrorCode FileErrorCode(int err) {
  const ErrnoRow* row = Find(err);
  return row ? row->file : kDeviceIoError;
}

// ENOENT gives 75 here, not the 53 of FileErrorCode, and ENOTDIR 75 rather than 76.
ErrorCode CreateErrorCode(int err) {
  return err == ENOENT || err == ENOTDIR ? kPathAccessError : FileErrorCode(err);
}

ErrorCode PrinterErrorCode(int err) {
  const ErrnoRow* row = Find(err);
  return row ? row->printer : kDeviceIoError;
}

}  // namespace parvelt
