// The program's error codes, by name, and the one table that turns an errno into a code. Every
// adapter returns kOk or one of these; the error trap decides by them what the operator sees.
#pragma once

namespace parvelt {

enum ErrorCode : int {
  kOk = 0,
  kCommandNotStarted = 5,  // also an argument out of range
  kNoMemoryForCommand = 7,
  kPrinterTimeout = 24,
  kPrinterFault = 25,
  kPrinterOutOfPaper = 27,
  kRecordOverflow = 50,
  kChannelNotOpen = 52,
  kFileNotFound = 53,
  kWrongChannelMode = 54,
  kChannelAlreadyOpen = 55,
  kDeviceIoError = 57,
  kNameExists = 58,
  kDiskFull = 61,
  kReadPastEnd = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kRenameAcrossDisks = 74,
  kPathAccessError = 75,
  kPathNotFound = 76,  // on a printer target: "Printer Not Found"
};

// The code of a failed file operation's errno; kDeviceIoError for any errno not in the table.
int FileErrorCode(int err);
// The same for an open that creates the file when it is not there: then a missing name can only
// be a missing folder (a share not mounted, a link into nowhere), which is no "file not found"
// to skip over but a failure the operator must see.
int CreateErrorCode(int err);
// The same for the printer, where a missing target means "Printer Not Found" and the device's
// own faults have codes of their own.
int PrinterErrorCode(int err);

}  // namespace parvelt
