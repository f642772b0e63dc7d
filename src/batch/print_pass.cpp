// The second pass of a batch that prints: row by row, its labels as one printer job, then its
// record; the report of how far it got.
#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>

#include "base/errors.h"
#include "batch/passes.h"
#include "batch/shown.h"
#include "entry/fromaddress.h"
#include "labels/printing.h"
#include "log/logfile.h"
#include "printer/printer.h"
#include "shell/errortrap.h"

namespace parvelt {

namespace {

constexpr int64_t kProgressEveryMs = 100;

// One row's labels, one printer job; kOk once every byte has been handed over. printed: the
// labels the printer has, which for a queue whose job failed is none.
int PrintRow(const BatchSettings& settings, Clock& clock, const Lines& from, const LabelRow& row,
             int& printed) {
  std::unique_ptr<PrinterDevice> printer;
  if (const int code = PrinterDevice::Open(settings.printerTarget, clock, printer)) return code;
  const int total = LabelTotal(row.labels);
  std::string bytes;
  int code = kOk;
  for (int number = 1; number <= total && code == kOk; ++number) {
    bytes.clear();
    for (int line = 1; line <= kLabelLines; ++line) {
      bytes += LabelLine(from, row.shipTo, line, number, total, settings.numbering);
    }
    if ((code = printer->Write(bytes)) == kOk && (code = printer->EndLabel(row.shipTo[5])) == kOk)
      ++printed;
  }
  if (code == kOk) code = printer->Close();
  if (code != kOk && printer->JobAtEnd()) printed = 0;
  return code;
}

// A run of rows by number (from 1) and the lines they begin on.
struct Span {
  long first = 0, last = 0;
  long firstLine = 0, lastLine = 0;
};

// "row 3 (line 4)", "rows 1 to 2 (lines 2 to 3)".
std::string SpanText(const Span& s) {
  if (s.first == s.last) {
    return "row " + std::to_string(s.first) + " (line " + std::to_string(s.firstLine) + ")";
  }
  return "rows " + std::to_string(s.first) + " to " + std::to_string(s.last) + " (lines " +
         std::to_string(s.firstLine) + " to " + std::to_string(s.lastLine) + ")";
}

class Batch {
 public:
  Batch(const BatchSettings& settings, const std::string& shown, ByteSource& input,
        const CheckedRows& checked, Clock& clock, BatchStreams& streams, Lines from)
      : settings_(settings),
        at_("parvelt: " + shown + ": "),
        problems_(nullptr),
        reader_(shown, input, settings.format, problems_),
        checked_(checked),
        clock_(clock),
        io_(streams),
        from_(std::move(from)) {}

  int Run(int (*stopSignal)());

 private:
  int RunRow(const LabelRow& row);
  bool NextRow(LabelRow& row);
  void ShowProgress(const LabelRow& row);
  void ClearProgress();
  void Report(int status, int sig);
  std::string RowText(const LabelRow& row) const;

  const BatchSettings& settings_;
  std::string at_;
  Problems problems_;
  LabelRowReader reader_;
  const CheckedRows& checked_;
  Clock& clock_;
  BatchStreams& io_;
  Lines from_;
  long number_ = 0;  // rows read
  size_t repeat_ = 0;
  Span done_, left_;
  long skipped_ = 0;
  long labels_ = 0;
  int64_t shownMs_ = -1;
  size_t shownWidth_ = 0;
  std::string fault_;
};

// The next row of the file, counted; false at its end (or a row that no longer reads as it did
// when it was checked, which counts as the end: the file changed).
bool Batch::NextRow(LabelRow& row) {
  if (reader_.Next(row) != LabelRowReader::Step::kRow) return false;
  ++number_;
  return true;
}

int Batch::Run(int (*stopSignal)()) {
  reader_.Start();
  int status = kBatchDone;
  LabelRow row;
  while (NextRow(row)) {
    if (number_ == 1) done_.firstLine = row.line;
    const bool repeat =
        repeat_ < checked_.repeats.size() && checked_.repeats[repeat_].row == number_;
    repeat_ += repeat;
    if (const int sig = stopSignal()) {
      status = 128 + sig;
      left_ = {number_, checked_.rows, row.line, checked_.lastLine};
      break;
    }
    if (!repeat || settings_.repeats != Repeats::kSkip) {
      status = RunRow(row);
    } else {
      ++skipped_;
    }
    if (status != kBatchDone) {
      if (NextRow(row)) left_ = {number_, checked_.rows, row.line, checked_.lastLine};
      break;
    }
    done_.last = number_;
    done_.lastLine = row.line;
  }
  done_.first = done_.last > 0 ? 1 : 0;
  ClearProgress();
  Report(status, stopSignal());
  return status;
}

// "row 3 (line 4, "Acme Ltd.")"
std::string Batch::RowText(const LabelRow& row) const {
  return "row " + std::to_string(number_) + " (line " + std::to_string(row.line) + ", \"" +
         row.shipTo[1] + "\")";
}

int Batch::RunRow(const LabelRow& row) {
  ShowProgress(row);
  int printed = 0;
  const int total = LabelTotal(row.labels);
  if (const int code = PrintRow(settings_, clock_, from_, row, printed)) {
    labels_ += printed;
    const std::string target =
        settings_.printerTarget.empty() ? DefaultPrinterPath() : settings_.printerTarget;
    fault_ = RowText(row) + ": printer " + Shown(target) + ": " + TrapText(code) +
             "; its labels did not all print (" + std::to_string(printed) + " of " +
             std::to_string(total) + "), so it is not logged";
    return kBatchPrinterFault;
  }
  labels_ += printed;
  const int code =
      AppendLogRecord(settings_.dataDir, clock_, RunRecord(clock_, row.labels, row.shipTo));
  if (code != kOk) {
    fault_ = RowText(row) + ": printed, but the log failed: " + TrapText(code) +
             "; it is not in the log";
    return kBatchLogFault;
  }
  ShowProgress(row);
  return kBatchDone;
}

// The in-place line on a terminal, sent at most every kProgressEveryMs but for the first row: as
// wide as the terminal is now less one column (a full line would wrap, and the next \r would go
// back only to its last part), the rest of the old line erased.
void Batch::ShowProgress(const LabelRow& row) {
  if (!io_.errIsTerminal) return;
  const int64_t now = clock_.NowMs();
  if (shownMs_ >= 0 && now - shownMs_ < kProgressEveryMs) return;
  shownMs_ = now;
  std::string line = "row " + std::to_string(number_) + " of " + std::to_string(checked_.rows) +
                     ", " + std::to_string(labels_) + " of " + std::to_string(checked_.labels) +
                     " labels printed: " + row.shipTo[1];
  const int columns = io_.errColumns ? io_.errColumns() : 80;
  line.resize(std::min(line.size(), static_cast<size_t>(std::max(columns - 1, 1))));
  shownWidth_ = line.size();
  io_.err << '\r' << line << "\x1b[K" << std::flush;
}

void Batch::ClearProgress() {
  if (!io_.errIsTerminal || shownWidth_ == 0) return;
  io_.err << "\r\x1b[K";
}

void Batch::Report(int status, int sig) {
  const std::string skipped =
      skipped_ == 0 ? ""
                    : " (" + Plural(skipped_, "row", "rows") + " logged today already left out)";
  if (status == kBatchDone) {
    io_.err << at_ << Plural(done_.last - skipped_, "row", "rows") << ", "
            << Plural(labels_, "label", "labels") << " printed and logged" << skipped << '\n';
    return;
  }
  if (sig != 0 && status == 128 + sig) {
    io_.err << at_ << "stopped by signal " << sig << " (" << strsignal(sig) << ")\n";
  }
  if (done_.last > 0) {
    io_.err << at_ << SpanText(done_) << " printed and logged" << skipped << '\n';
  } else {
    io_.err << at_ << "no row printed and logged\n";
  }
  if (!fault_.empty()) io_.err << at_ << fault_ << '\n';
  if (left_.first > 0) io_.err << at_ << SpanText(left_) << " not started\n";
  io_.err << at_ << Plural(labels_, "label", "labels") << " printed in all\n";
  if (status == kBatchPrinterFault || (sig != 0 && status == 128 + sig)) {
    io_.err << at_ << "to go on" << (sig != 0 ? "" : " once the printer is mended")
            << ", run the same batch again with --skip-logged: the rows logged are left out\n";
  }
}

}  // namespace

int PrintRows(const BatchSettings& settings, const std::string& shown, ByteSource& input,
              const CheckedRows& checked, Clock& clock, BatchStreams& streams, int (*stopSignal)(),
              const Lines& from) {
  Batch batch(settings, shown, input, checked, clock, streams, from);
  return batch.Run(stopSignal);
}

}  // namespace parvelt
