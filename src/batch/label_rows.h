// The rows of a label file checked as the Ship-To screen would take them, read a record at a time.
// The header names the columns (batch/column_map.h: the fields' own names, or a mapping). Each
// field is UTF-8 (or turned into it from the file's character set), taken as the operator would
// type it: an accented letter as its ASCII letters (base/ascii_fold.h), an empty field as one
// blank; what is then left must be " " to "~" and fit the screen's field. A row whose address
// lines (company to postal_zip) are all empty is refused: it would make a label for nobody.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "batch/column_map.h"
#include "batch/csv_input.h"
#include "batch/problems.h"
#include "shell/app.h"

namespace parvelt {

// The most rows (label runs) a batch takes.
inline constexpr long kRowsMost = 1'000'000;

// One row as a typed run would have it: Ship-To slots 1 to 6 and the label count as typed.
struct LabelRow {
  long line = 0;  // of the file, for messages
  Lines shipTo{};
  std::string labels;
};

// How the file is to be read.
struct LabelFormat {
  ColumnMap columns;  // empty: the header names the fields themselves
  TextEncoding encoding = TextEncoding::kUtf8;
  char delimiter = 0;  // 0: found from the header line
};

class LabelRowReader {
 public:
  // shown: the file's name as messages give it ("NAME:LINE: ...").
  LabelRowReader(std::string shown, ByteSource& source, const LabelFormat& format,
                 Problems& problems);

  // Reads the header and binds it; false when its problems (said) leave nothing to read.
  bool Start();
  enum class Step { kRow, kBadRow, kEnd };
  // The next row; kBadRow when it has problems (said); kEnd at the end of the file, or when a
  // fault or a limit ends the reading (said, and Stopped() then true).
  Step Next(LabelRow& row);
  bool Stopped() const { return stopped_; }

 private:
  bool FieldsFit(const CsvRecord& record, const std::string& at);
  bool Continues(const CsvRecord& record);
  void TakeShipTo(RowField field, const std::string& at, LabelRow& row, bool& ok);
  void TakeLabels(const std::string& at, LabelRow& row, bool& ok);
  std::string At(long line) const;
  void SayFault();

  std::string shown_;
  CsvReader reader_;
  const LabelFormat& format_;
  Problems& problems_;
  BoundColumns columns_;
  CsvRecord record_;
  size_t headerSize_ = 0;
  std::string value_, order_, lastOrder_;
  long rows_ = 0;
  bool stopped_ = false;
  bool saidEncoding_ = false;
};

// Every row of a text in memory, or, when any is refused, a message for each problem
// ("NAME:LINE: city: 23 characters, at most 19"); rows is then left empty.
struct LabelFile {
  std::vector<LabelRow> rows;
  std::vector<std::string> problems;
};

LabelFile CheckLabelFile(std::string_view name, std::string_view text,
                         const LabelFormat& format = {});

// A field as the entry fields would hold it once typed, or the reason it cannot be typed.
bool TypedField(std::string_view utf8, std::string& typed, std::string& why);

}  // namespace parvelt
