#include "batch/batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "base/errors.h"
#include "batch/label_rows.h"
#include "entry/fromaddress.h"
#include "files/io.h"
#include "labels/printing.h"
#include "log/logfile.h"
#include "printer/printer.h"
#include "shell/errortrap.h"

namespace parvelt {

namespace {

constexpr int64_t kProgressEveryMs = 100;
// A line longer than the terminal would wrap, and the next \r would go back only to its last part.
constexpr size_t kProgressWidth = 79;

// The whole input; false with the reason when it cannot be read (a folder among them).
bool ReadInput(const std::string& file, std::istream& in, std::string& text, std::string& why) {
  if (file == "-") {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) why = "cannot read standard input";
    return !in.bad();
  }
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  char block[65536];
  ssize_t n = 0;
  while ((n = Restarted([&] { return read(fd, block, sizeof block); })) > 0)
    text.append(block, static_cast<size_t>(n));
  if (n < 0) why = std::strerror(errno);
  close(fd);
  return n == 0;
}

std::string Plural(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "row 3 (line 4)", "rows 1 to 2 (lines 2 to 3)" for rows first..last, 1-based.
std::string RowsText(const std::vector<LabelRow>& rows, size_t first, size_t last) {
  const std::string lines = std::to_string(rows[first - 1].line);
  if (first == last) return "row " + std::to_string(first) + " (line " + lines + ")";
  return "rows " + std::to_string(first) + " to " + std::to_string(last) + " (lines " + lines +
         " to " + std::to_string(rows[last - 1].line) + ")";
}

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

// How far the batch got, for the report.
struct Progress {
  size_t logged = 0;  // rows printed and logged
  long labels = 0;    // labels printed, those of a failed row included
  int64_t shownMs = -1;
  size_t shownWidth = 0;
};

class Batch {
 public:
  Batch(const BatchSettings& settings, Clock& clock, BatchStreams& streams,
        std::vector<LabelRow> rows, Lines from)
      : settings_(settings),
        clock_(clock),
        io_(streams),
        rows_(std::move(rows)),
        from_(std::move(from)) {}

  int Run(int (*stopSignal)()) {
    for (const LabelRow& row : rows_) totalLabels_ += LabelTotal(row.labels);
    int status = kBatchDone;
    while (progress_.logged < rows_.size()) {
      if (const int sig = stopSignal()) {
        status = 128 + sig;
        break;
      }
      if ((status = RunRow(rows_[progress_.logged])) != kBatchDone) break;
      ++progress_.logged;
    }
    ClearProgress();
    Report(status, stopSignal());
    return status;
  }

 private:
  int RunRow(const LabelRow& row) {
    ShowProgress(row);
    int printed = 0;
    if (const int code = PrintRow(settings_, clock_, from_, row, printed)) {
      progress_.labels += printed;
      fault_ = Row(progress_.logged + 1) + ": the printer failed: " + TrapText(code) +
               "; its labels did not all print (" + std::to_string(printed) + " of " +
               std::to_string(LabelTotal(row.labels)) + "), so it is not logged";
      return kBatchPrinterFault;
    }
    progress_.labels += printed;
    const int code =
        AppendLogRecord(settings_.dataDir, clock_, RunRecord(clock_, row.labels, row.shipTo));
    if (code != kOk) {
      fault_ = Row(progress_.logged + 1) + ": printed, but the log failed: " + TrapText(code) +
               "; it is not in the log";
      return kBatchLogFault;
    }
    ShowProgress(row);
    return kBatchDone;
  }

  // "row 3 (line 4, "Acme Ltd.")"
  std::string Row(size_t number) const {
    const LabelRow& row = rows_[number - 1];
    return "row " + std::to_string(number) + " (line " + std::to_string(row.line) + ", \"" +
           row.shipTo[1] + "\")";
  }

  // The in-place line on a terminal, sent at most every kProgressEveryMs but for the first row.
  void ShowProgress(const LabelRow& row) {
    if (!io_.errIsTerminal) return;
    const int64_t now = clock_.NowMs();
    if (progress_.shownMs >= 0 && now - progress_.shownMs < kProgressEveryMs) return;
    progress_.shownMs = now;
    std::string line = "row " + std::to_string(progress_.logged + 1) + " of " +
                       std::to_string(rows_.size()) + ", " + std::to_string(progress_.labels) +
                       " of " + std::to_string(totalLabels_) + " labels printed: " + row.shipTo[1];
    line.resize(std::min(line.size(), kProgressWidth));
    const size_t width = line.size();
    if (width < progress_.shownWidth) line += std::string(progress_.shownWidth - width, ' ');
    progress_.shownWidth = width;
    io_.err << '\r' << line << std::flush;
  }

  void ClearProgress() {
    if (!io_.errIsTerminal || progress_.shownWidth == 0) return;
    io_.err << '\r' << std::string(progress_.shownWidth, ' ') << '\r';
  }

  void Report(int status, int sig) {
    const std::string at = "parvelt: " + settings_.file + ": ";
    const size_t done = progress_.logged;
    if (status == kBatchDone) {
      io_.err << at << Plural(static_cast<long>(done), "row", "rows") << ", "
              << Plural(progress_.labels, "label", "labels") << " printed and logged\n";
      return;
    }
    if (sig != 0 && status == 128 + sig) {
      io_.err << at << "stopped by signal " << sig << " (" << strsignal(sig) << ")\n";
    }
    if (done > 0) {
      io_.err << at << RowsText(rows_, 1, done) << " printed and logged\n";
    } else {
      io_.err << at << "no row printed and logged\n";
    }
    size_t next = done + 1;
    if (!fault_.empty()) {
      io_.err << at << fault_ << '\n';
      ++next;
    }
    if (next <= rows_.size())
      io_.err << at << RowsText(rows_, next, rows_.size()) << " not started\n";
    io_.err << at << Plural(progress_.labels, "label", "labels") << " printed in all\n";
  }

  const BatchSettings& settings_;
  Clock& clock_;
  BatchStreams& io_;
  std::vector<LabelRow> rows_;
  Lines from_;
  long totalLabels_ = 0;
  Progress progress_;
  std::string fault_;
};

// --check: what the batch would print, on standard output.
int ListRows(const std::vector<LabelRow>& rows, std::ostream& out) {
  long labels = 0;
  for (const LabelRow& row : rows) {
    const int total = LabelTotal(row.labels);
    labels += total;
    out << "line " << row.line << ": " << Plural(total, "label", "labels") << ", " << row.shipTo[1]
        << '\n';
  }
  out << Plural(static_cast<long>(rows.size()), "row", "rows") << ", "
      << Plural(labels, "label", "labels") << '\n';
  return kBatchDone;
}

// The return address as start-up reads it; a batch without one is refused.
bool ReturnAddress(const BatchSettings& settings, Lines& from, std::ostream& err) {
  const int code = ReadFromAddress(settings.dataDir, from);
  if (code == kOk) return true;
  if (code == kFileNotFound) {
    err << "parvelt: no from.shp here: a batch needs the return address (R at the main menu "
           "saves it)\n";
  } else {
    err << "parvelt: from.shp: " << TrapText(code) << '\n';
  }
  return false;
}

}  // namespace

int RunLabelBatch(const BatchSettings& settings, Clock& clock, BatchStreams& streams,
                  int (*stopSignal)()) {
  std::string text, why;
  if (!ReadInput(settings.file, streams.in, text, why)) {
    streams.err << "parvelt: " << settings.file << ": " << why << '\n';
    return kBatchRefused;
  }
  const std::string shown = settings.file == "-" ? "(standard input)" : settings.file;
  LabelFile file = CheckLabelFile(shown, text);
  for (const std::string& problem : file.problems) streams.err << problem << '\n';
  Lines from{};
  const bool haveFrom = ReturnAddress(settings, from, streams.err);
  if (!file.problems.empty() || !haveFrom) {
    streams.err << "parvelt: " << shown << ": nothing printed or logged\n";
    return kBatchRefused;
  }
  if (settings.check) return ListRows(file.rows, streams.out);
  BatchSettings named = settings;
  named.file = shown;
  Batch batch(named, clock, streams, std::move(file.rows), from);
  return batch.Run(stopSignal);
}

}  // namespace parvelt
