// The first pass (every row checked, repeats found) and the listing of --check.
#include <ostream>

#include "batch/passes.h"
#include "labels/printing.h"

namespace parvelt {

// Only 1 takes the singular, so 0 gives "0 labels". The words may carry a verb, as "row is" and
// "rows are" do below.
std::string Plural(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Goes on past a bad row, so that one run reports the faults of them all. A repeat is recorded in
// every mode, but only kRefuse makes it a problem, which then stops the batch before the second
// pass.
void CheckRows(const BatchSettings& settings, const std::string& shown, ByteSource& input,
               LoggedToday& logged, Problems& problems, CheckedRows& checked) {
  LabelRowReader reader(shown, input, settings.format, problems);
  if (!reader.Start()) return;
  LabelRow row;
  std::string time;
  for (auto step = reader.Next(row); step != LabelRowReader::Step::kEnd; step = reader.Next(row)) {
    // Bad rows count too; the number kept with a repeat is this one, starting at 1, not the line
    // in the file.
    ++checked.rows;
    if (step != LabelRowReader::Step::kRow) continue;
    checked.lastLine = row.line;
    const long total = LabelTotal(row.labels);
    if (!logged.Take(row.labels, row.shipTo, time)) {
      checked.labels += total;
      continue;
    }
    checked.repeats.push_back({checked.rows, time});
    // The total is of labels to be printed: with rows of 2 and 3 labels, the second a repeat,
    // kSkip gives 2 and the other modes 5.
    if (settings.repeats != Repeats::kSkip) checked.labels += total;
    if (settings.repeats == Repeats::kRefuse) {
      problems.Add(Join(shown, ":", std::to_string(row.line), ": logged today at ", time,
                        " already: ", Plural(total, "label", "labels"), ", ", row.shipTo[1]));
    }
  }
  if (settings.repeats == Repeats::kRefuse && !checked.repeats.empty()) {
    problems.Add("parvelt: " + shown + ": " +
                 Plural(static_cast<long>(checked.repeats.size()), "row is", "rows are") +
                 " logged today already: --skip-logged leaves them out and prints the rest, " +
                 "--allow-repeats prints them again");
  }
}

int ListRows(const BatchSettings& settings, const std::string& shown, ByteSource& input,
             const CheckedRows& checked, std::ostream& out) {
  // No stream for problems: RunLabelBatch comes here only after the first pass found none.
  Problems problems(nullptr);
  LabelRowReader reader(shown, input, settings.format, problems);
  reader.Start();
  LabelRow row;
  long number = 0, rows = 0, labels = 0;
  size_t repeat = 0;
  while (reader.Next(row) == LabelRowReader::Step::kRow) {
    const long total = LabelTotal(row.labels);
    out << "line " << row.line << ": " << Plural(total, "label", "labels") << ", " << row.shipTo[1];
    // Counts the rows left out as well, to stay in step with the row numbers CheckRows stored.
    ++number;
    // The repeats were stored in ascending row order, so one cursor is enough. With repeats at
    // rows 2 and 5 it waits at the first until number is 2, then at the second until 5. It must
    // advance before a skipped row's continue, or no later repeat would match.
    if (repeat < checked.repeats.size() && checked.repeats[repeat].row == number) {
      const bool skip = settings.repeats == Repeats::kSkip;
      out << " (logged today at " << checked.repeats[repeat++].time
          << (skip ? ", left out)" : ", printed again)");
      if (skip) {
        out << '\n';
        continue;
      }
    }
    out << '\n';
    ++rows;
    labels += total;
  }
  out << Plural(rows, "row", "rows") << ", " << Plural(labels, "label", "labels");
  if (settings.repeats == Repeats::kSkip && !checked.repeats.empty()) {
    out << "; " << Plural(static_cast<long>(checked.repeats.size()), "row", "rows")
        << " logged today already left out";
  }
  out << '\n';
  return kBatchDone;
}

}  // namespace parvelt
