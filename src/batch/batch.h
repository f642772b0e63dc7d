// Labels from a file (parvelt --labels FILE): every row of a CSV file printed and logged as a
// typed run of the screens would print and log it. All rows are checked before anything prints;
// then each row in turn gets its labels (one printer job, as a typed run opens and closes the
// printer) and, once they have all printed, its log record under the log's lock. A fault ends
// the batch at the row it hit, and a stop signal after the row being printed; standard error
// says which rows were done, which failed and which were not started.
#pragma once

#include <iosfwd>
#include <string>

#include "base/clock.h"

namespace parvelt {

// The exit status of a batch (--help and the man page list them).
enum BatchStatus : int {
  kBatchDone = 0,          // every row printed and logged (or, with --check, would be)
  kBatchRefused = 1,       // nothing printed: a bad file or row, no return address
  kBatchPrinterFault = 3,  // the rows before the failed one are printed and logged
  kBatchLogFault = 4,      // the failed row is printed but not logged
  // 128 + n: stopped by signal n after the row being printed, that row logged
};

struct BatchSettings {
  std::string file;       // "-" for standard input
  bool check = false;     // only check and say what would be printed
  bool numbering = true;  // package numbering, as F9 sets it on the screens
  std::string dataDir = ".";
  std::string printerTarget;  // PARVELT_PRINTER
};

struct BatchStreams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool errIsTerminal = false;  // progress as one line updated in place
};

// Runs the batch and returns its exit status. stopSignal says whether a signal asked it to
// stop (base/signals.h's BatchStopSignal in the program).
int RunLabelBatch(const BatchSettings& settings, Clock& clock, BatchStreams& streams,
                  int (*stopSignal)());

}  // namespace parvelt
