// The two passes of a batch over its input (batch.h): the check of every row, and then the
// listing (--check) or the printing. Only batch.cpp and the passes include this.
#pragma once

#include <string>
#include <vector>

#include "base/clock.h"
#include "batch/batch.h"
#include "batch/csv_input.h"
#include "batch/problems.h"
#include "batch/repeats.h"

namespace parvelt {

// A row that a record logged today already holds: its number (from 1) and when it was logged.
struct RepeatRow {
  long row = 0;
  std::string time;
};

// What the first pass found.
struct CheckedRows {
  long rows = 0;
  long labels = 0;
  long lastLine = 0;
  std::vector<RepeatRow> repeats;
};

// The first pass: every row checked, each problem said; repeats listed as problems unless the
// settings take them.
void CheckRows(const BatchSettings& settings, const std::string& shown, ByteSource& input,
               LoggedToday& logged, Problems& problems, CheckedRows& checked);

// --check's second pass: the rows on standard output, repeats marked.
int ListRows(const BatchSettings& settings, const std::string& shown, ByteSource& input,
             const CheckedRows& checked, std::ostream& out);

// The second pass: every row printed and logged; the report on standard error.
int PrintRows(const BatchSettings& settings, const std::string& shown, ByteSource& input,
              const CheckedRows& checked, Clock& clock, BatchStreams& streams, int (*stopSignal)(),
              const Lines& from);

std::string Plural(long n, const char* one, const char* many);

}  // namespace parvelt
