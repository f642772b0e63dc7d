// The program's error codes, by name, and the one table that turns an errno into a code. Every
// adapter returns an ErrorCode, kOk or one of these, and the error trap decides by it what the
// operator sees. The numbers are the trap's own (53 file not found, 52 channel not open, 62 read
// past the end, ...): a code goes into an int where one is compared or shown, but no int becomes
// a code without a cast, so an errno or a count cannot be returned as one by mistake. An adapter's
// result that must be looked at is [[nodiscard]].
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
[[nodiscard]] ErrorCode FileErrorCode(int err);
// The same for an open that creates the file when it is not there: then a missing name can only
// be a missing folder (a share not mounted, a link into nowhere), which is no "file not found"
// to skip over but a failure the operator must see.
[[nodiscard]] ErrorCode CreateErrorCode(int err);
// The same for the printer, where a missing target means "Printer Not Found" and the device's
// own faults have codes of their own.
[[nodiscard]] ErrorCode PrinterErrorCode(int err);

}  // namespace parvelt
