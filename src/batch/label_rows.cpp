/*
 * Turns CSV records into checked label rows, putting a message in Problems for whatever it
 * refuses. Start must come first: it settles the delimiter, reads the header and binds the columns
 * that Next relies on. Next then takes one record through the field count, the order grouping, the
 * Ship-To fields and the label count, all working on the shared record_. A bad row leaves the
 * reader able to go on to the next, while a CSV fault or the row limit sets stopped_ and ends the
 * reading. CheckLabelFile runs the whole course over a text in memory.
 */
#include "batch/label_rows.h"

#include <array>
#include <cstdio>
#include <optional>

#include "base/ascii_fold.h"
#include "batch/shown.h"
#include "batch/text_encoding.h"
#include "entry/shipto.h"

namespace parvelt {

namespace {

// Both the start of the message TypedField writes and the mark by which TakeShipTo knows that
// failure from the others; the two must stay the same.
constexpr const char* kNotUtf8 = "not UTF-8 at byte ";

std::string CodePointName(char32_t cp) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
  return text;
}

// ASCII digits only, without sign or space; an empty text is not a number.
bool IsDigits(std::string_view text) {
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
  }
  return !text.empty();
}

// An empty text counts as blank too, as nothing but spaces and tabs is found in it.
bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string::npos; }

bool IsUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    if (!NextCodePoint(text, at)) return false;
  }
  return true;
}

// "city" for a field from its own column, "city (Shipping City)" for one mapped.
std::string FieldLabel(const BoundColumns& columns, RowField field) {
  const std::string own(kFieldNames[field]);
  return columns.From(field).empty() ? own : own + " (" + columns.From(field) + ")";
}

}  // namespace

// On failure typed keeps what was converted before the bad character, and why is set; on success
// why is left as it was.
bool TypedField(std::string_view utf8, std::string& typed, std::string& why) {
  typed.clear();
  for (size_t at = 0; at < utf8.size();) {
    const size_t start = at;
    const std::optional<char32_t> cp = NextCodePoint(utf8, at);
    if (!cp) {
      // Bytes are counted from 1 in the message: a bad sequence at offset 2 is reported at byte 3.
      why = kNotUtf8 + std::to_string(start + 1);
      return false;
    }
    if (*cp >= U' ' && *cp <= U'~') {
      typed += static_cast<char>(*cp);
      continue;
    }
    const std::string_view folded = AsciiFold(*cp);
    if (folded.empty()) {
      why = CodePointName(*cp) +
            " cannot be typed on a label (only \" \" to \"~\" and accented "
            "letters)";
      return false;
    }
    typed += folded;
  }
  if (typed.empty()) typed = " ";  // as an operator leaves a line blank
  return true;
}

// The source, format and problems are held by reference and must outlive the reader.
LabelRowReader::LabelRowReader(std::string shown, ByteSource& source, const LabelFormat& format,
                               Problems& problems)
    : shown_(std::move(shown)),
      reader_(source, format.encoding),
      format_(format),
      problems_(problems) {}

std::string LabelRowReader::At(long line) const {
  return shown_ + ":" + std::to_string(line) + ": ";
}

// Setting stopped_ here also keeps Next from reporting the same fault again when it is called once
// more.
void LabelRowReader::SayFault() {
  stopped_ = true;
  const CsvFault& fault = reader_.Fault();
  problems_.Add(fault.line > 0 ? At(fault.line) + fault.what : shown_ + ": " + fault.what);
}

bool LabelRowReader::Start() {
  // The delimiter has to be settled before the first record is read, since FindDelimiter looks at
  // the first line.
  reader_.SetDelimiter(format_.delimiter != 0 ? format_.delimiter : reader_.FindDelimiter());
  if (!reader_.Next(record_)) {
    if (reader_.Faulted()) {
      SayFault();
    } else {
      problems_.Add(shown_ + ": empty, no header row");
    }
    return false;
  }
  headerSize_ = record_.fields.size();
  const bool bound = columns_.Bind(format_.columns, record_.fields, At(record_.line), problems_);
  // Runs even when the binding failed: a header in the wrong character set may be why its names
  // were not known, and the user should hear of it. saidEncoding_ is shared with TakeShipTo, so
  // the advice is given once a file.
  for (const std::string& name : record_.fields) {
    if (format_.encoding == TextEncoding::kUtf8 && !saidEncoding_ && !IsUtf8(name)) {
      saidEncoding_ = true;
      problems_.Add(At(record_.line) + "the header is not UTF-8: save the file as UTF-8 (\"CSV " +
                    "UTF-8\"), or give --encoding windows-1252 (or latin1) for the file as it is");
    }
  }
  return bound;
}

// Whether the record's fields match the header's: a row may leave out, or leave empty, the
// columns the header gives no name.
bool LabelRowReader::FieldsFit(const CsvRecord& record, const std::string& at) {
  const size_t n = record.fields.size();
  bool fit = n == headerSize_;
  // Surplus fields are accepted if all are empty, as when a row ends in extra delimiters.
  if (n > headerSize_) {
    fit = true;
    for (size_t i = headerSize_; i < n; ++i) fit = fit && record.fields[i].empty();
  } else if (n < headerSize_) {
    // A short row fits only if every column it lacks is nameless. With 7 header columns of which
    // the last is nameless, 6 fields fit (1 lacking, 1 nameless) but 5 do not (2 lacking, 1
    // nameless).
    size_t nameless = 0;
    for (size_t column : columns_.Nameless()) nameless += column >= n;
    fit = nameless == headerSize_ - n;
  }
  if (!fit) {
    problems_.Add(at + std::to_string(n) + " fields, the header has " +
                  std::to_string(headerSize_));
    return false;
  }
  // Text under a nameless column belongs to no field, so it is refused rather than silently
  // dropped.
  for (size_t column : columns_.Nameless()) {
    if (column < n && !record.fields[column].empty()) {
      problems_.Add(at + "column " + std::to_string(column + 1) + " has no name in the header " +
                    "but holds \"" + Shown(record.fields[column]) + "\"");
      return false;
    }
  }
  return true;
}

// Whether the record is another item of the order before it.
bool LabelRowReader::Continues(const CsvRecord& record) {
  if (!columns_.Has(kFieldOrder)) return false;
  columns_.Value(kFieldOrder, record.fields, order_);
  // Only neighbours are compared, and an empty order matches nothing. lastOrder_ is replaced even
  // by an empty value, so orders A, empty, A make three rows.
  const bool same = !order_.empty() && order_ == lastOrder_;
  lastOrder_ = order_;
  return same;
}

// ok is only ever cleared here, so a problem in one field survives the fields after it. value_ is
// left holding the raw text, which Next reads for its address check.
void LabelRowReader::TakeShipTo(RowField field, const std::string& at, LabelRow& row, bool& ok) {
  columns_.Value(field, record_.fields, value_);
  const std::string where = at + FieldLabel(columns_, field) + ": ";
  std::string& typed = row.shipTo[static_cast<size_t>(field) + 1];
  std::string why;
  if (!TypedField(value_, typed, why)) {
    ok = false;
    problems_.Add(where + why);
    if (why.compare(0, std::string_view(kNotUtf8).size(), kNotUtf8) == 0 && !saidEncoding_) {
      saidEncoding_ = true;
      problems_.Add(shown_ + ": the file is not UTF-8: save it as UTF-8 (\"CSV UTF-8\"), or " +
                    "give --encoding windows-1252 (or latin1) for the file as it is");
    }
  }
  // Measured on the text after folding, since that is what goes on the label, not on the UTF-8
  // bytes of the file.
  const auto limit = static_cast<size_t>(kShipToLimits[static_cast<size_t>(field)]);
  if (typed.size() > limit) {
    ok = false;
    problems_.Add(where + std::to_string(typed.size()) + " characters, at most " +
                  std::to_string(limit));
  }
  if (IsEndLine(typed)) {
    ok = false;
    problems_.Add(where + "\"" + Shown(value_) +
                  "\": END gives up a typed label, so it is never printed");
  }
}

void LabelRowReader::TakeLabels(const std::string& at, LabelRow& row, bool& ok) {
  row.labels = "1";
  if (!columns_.Has(kFieldLabels)) return;
  columns_.Value(kFieldLabels, record_.fields, row.labels);
  // The count stays as text: "7" and "07" pass, while "100", "+5" and an empty value are refused.
  if (!IsDigits(row.labels) || row.labels.size() > 2) {
    ok = false;
    problems_.Add(at + FieldLabel(columns_, kFieldLabels) + ": \"" + Shown(row.labels) +
                  "\" is not one or two digits");
  }
}

LabelRowReader::Step LabelRowReader::Next(LabelRow& row) {
  // Goes round again only for a record that continues the order before it; such a record gives no
  // row and its other fields are not checked.
  for (;;) {
    if (stopped_ || !reader_.Next(record_)) {
      if (reader_.Faulted() && !stopped_) SayFault();
      return Step::kEnd;
    }
    const std::string at = At(record_.line);
    if (!FieldsFit(record_, at)) return Step::kBadRow;
    // Must follow FieldsFit, which judges the true count. Padding short rows and cutting empty
    // surplus makes each header column index valid for the lookups below.
    record_.fields.resize(headerSize_);
    if (Continues(record_)) continue;
    // Counts rows, not records: further items of an order and rows of the wrong width are left out
    // of it.
    if (++rows_ > kRowsMost) {
      stopped_ = true;
      problems_.Add(at + "more than " + std::to_string(kRowsMost) +
                    " rows, the most a batch takes: split the file; nothing past it is read");
      return Step::kEnd;
    }
    row.line = record_.line;
    bool ok = true;
    bool anyAddress = false;
    for (int field = kFieldCompany; field <= kFieldComment; ++field) {
      TakeShipTo(static_cast<RowField>(field), at, row, ok);
      // Tests the raw value, as TypedField has turned an empty field into a blank. A comment alone
      // does not make an address.
      anyAddress = anyAddress || (field < kFieldComment && !IsBlank(value_));
    }
    TakeLabels(at, row, ok);
    if (!anyAddress) {
      ok = false;
      problems_.Add(at + "no address: company, address, city, province_state_country and " +
                    "postal_zip are all empty");
    }
    return ok ? Step::kRow : Step::kBadRow;
  }
}

LabelFile CheckLabelFile(std::string_view name, std::string_view text, const LabelFormat& format) {
  LabelFile file;
  Problems problems(nullptr);
  StringSource source(text);
  LabelRowReader reader(std::string(name), source, format, problems);
  if (reader.Start()) {
    LabelRow row;
    // Goes on past bad rows, so one call gathers the problems of the whole text.
    for (auto step = reader.Next(row); step != LabelRowReader::Step::kEnd;
         step = reader.Next(row)) {
      if (step == LabelRowReader::Step::kRow) file.rows.push_back(row);
    }
  }
  problems.SayUnlisted(std::string(name));
  file.problems = problems.Kept();
  // All or nothing: one problem anywhere empties the rows, so a caller cannot print part of a
  // refused file.
  if (!file.problems.empty()) file.rows.clear();
  return file;
}

}  // namespace parvelt
