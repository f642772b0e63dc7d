// Labels from a file (parvelt --labels FILE): every row of a CSV file printed and logged as a
// typed run of the screens would print and log it. The file is read twice in the same few
// megabytes whatever its size (batch/spool.h): the first pass checks every row and finds the
// repeats of records logged today, before anything prints; the second gives each row in turn its
// labels (one printer job, as a typed run opens and closes the printer) and, once they have all
// printed, its log record under the log's lock. A fault ends the batch at the row it hit, and a
// stop signal after the row being printed (or at once while the input is awaited); standard
// error says which rows were done, which failed and which were not started.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "base/clock.h"
#include "batch/label_rows.h"

namespace parvelt {

// The exit status of a batch (--help and the man page list them).
enum BatchStatus : int {
  kBatchDone = 0,          // every row printed and logged (or, with --check, would be)
  kBatchRefused = 1,       // nothing printed: a bad file or row, repeats, no return address
  kBatchPrinterFault = 3,  // the rows before the failed one are printed and logged
  kBatchLogFault = 4,      // the failed row is printed but not logged
  // 128 + n: stopped by signal n after the row being printed, that row logged
};

// What to do with a row that a record logged today already holds.
enum class Repeats { kRefuse, kSkip, kAllow };

struct BatchSettings {
  std::string file;       // "-" for standard input
  bool check = false;     // only check and say what would be printed
  bool numbering = true;  // package numbering, as F9 sets it on the screens
  Repeats repeats = Repeats::kRefuse;
  LabelFormat format;
  std::string dataDir = ".";
  std::string printerTarget;  // PARVELT_PRINTER
};

struct BatchStreams {
  BatchStreams(std::istream& input, std::ostream& output, std::ostream& errors, bool terminal)
      : in(input), out(output), err(errors), errIsTerminal(terminal) {}
  std::istream& in;  // standard input when inFd is -1 (the tests)
  std::ostream& out;
  std::ostream& err;
  bool errIsTerminal = false;       // progress as one line updated in place
  int inFd = -1;                    // standard input's descriptor
  std::function<int()> errColumns;  // the terminal's width now; none: 80
};

// Runs the batch and returns its exit status. stopSignal says whether a signal asked it to
// stop (base/signals.h's BatchStopSignal in the program).
int RunLabelBatch(const BatchSettings& settings, Clock& clock, BatchStreams& streams,
                  int (*stopSignal)());

// A --columns FILE, or a built-in mapping by its name ("shopify"), added to the map; false with
// the reason.
bool LoadColumns(const std::string& source, ColumnMap& map, std::string& why);

}  // namespace parvelt
