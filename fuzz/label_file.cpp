// The batch's reader and row check over an arbitrary label file. The first byte chooses how it is
// read (the separator, the character set, the Shopify mapping); the rest is the file. What must
// hold: every row taken is what the Ship-To screen could hold (" " to "~", within the field's
// length, no END, a count of one or two digits); rows come only from a file without problems;
// every message is free of control bytes and of a sensible length. And the same bytes, cut into
// records and fields and written by an RFC 4180 writer with that separator, read back the same.
#include <string>
#include <vector>

#include "batch/csv_input.h"
#include "batch/label_rows.h"
#include "entry/shipto.h"
#include "fuzz.h"

namespace parvelt::fuzz {

namespace {

constexpr char kSeparators[] = {0, ',', ';', '\t'};
constexpr size_t kMessageMost = 2048;

LabelFormat FormatOf(uint8_t choice) {
  LabelFormat format;
  format.delimiter = kSeparators[choice & 3];
  const int encoding = (choice >> 2) & 3;
  format.encoding = encoding == 1   ? TextEncoding::kWindows1252
                    : encoding == 2 ? TextEncoding::kLatin1
                                    : TextEncoding::kUtf8;
  if ((choice & 0x10) != 0) format.columns = *ShopMapping("shopify");
  return format;
}

void CheckRows(const LabelFile& file) {
  Require(file.problems.empty() || file.rows.empty(), "rows only from a file without problems");
  for (const std::string& problem : file.problems) {
    Require(problem.size() <= kMessageMost, "a message of a sensible length");
    for (char ch : problem) {
      const auto byte = static_cast<unsigned char>(ch);
      Require(byte >= 0x20 && byte != 0x7F, "no control byte in a message");
    }
  }
  for (const LabelRow& row : file.rows) {
    for (size_t slot = 1; slot <= 6; ++slot) {
      const std::string& line = row.shipTo[slot];
      Require(!line.empty() && line.size() <= static_cast<size_t>(kShipToLimits[slot - 1]),
              "a line within its field");
      for (char ch : line) Require(ch >= ' ' && ch <= '~', "a line of printable ASCII");
      Require(!IsEndLine(line), "no END line");
    }
    Require(!row.labels.empty() && row.labels.size() <= 2, "a count of one or two digits");
    for (char ch : row.labels) Require(ch >= '0' && ch <= '9', "a count of digits");
  }
}

// The bytes as records (cut at 0x01) of fields (cut at 0x02); a record of empty fields only is
// no record to the reader, which passes over empty lines.
std::vector<std::vector<std::string>> Cut(std::string_view bytes) {
  std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
  for (char ch : bytes) {
    if (ch == '\x01') {
      records.emplace_back(1);
    } else if (ch == '\x02') {
      records.back().emplace_back();
    } else {
      records.back().back() += ch;
    }
  }
  std::vector<std::vector<std::string>> kept;
  for (auto& record : records) {
    bool any = false;
    for (const std::string& field : record) any = any || !field.empty();
    if (any) kept.push_back(std::move(record));
  }
  return kept;
}

std::string Write(const std::vector<std::vector<std::string>>& records, char separator) {
  std::string text;
  for (const auto& record : records) {
    for (size_t i = 0; i < record.size(); ++i) {
      const std::string& field = record[i];
      if (i > 0) text += separator;
      if (field.find_first_of(std::string("\"\r\n") + separator) == std::string::npos) {
        text += field;
        continue;
      }
      text += '"';
      for (char ch : field) text += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      text += '"';
    }
    text += "\r\n";
  }
  return text;
}

void CheckRoundTrip(std::string_view bytes, char separator) {
  if (bytes.size() > kLineMost / 2) return;
  const std::vector<std::vector<std::string>> records = Cut(bytes);
  const std::string text = Write(records, separator);
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) return;  // the reader passes over a leading mark
  StringSource source(text);
  CsvReader reader(source, TextEncoding::kUtf8);
  reader.SetDelimiter(separator);
  CsvRecord record;
  size_t n = 0;
  while (reader.Next(record)) {
    Require(n < records.size() && record.fields == records[n], "a written record reads back");
    ++n;
  }
  Require(!reader.Faulted() && n == records.size(), "every written record reads back");
}

}  // namespace

int FuzzLabelFile(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const LabelFormat format = FormatOf(data[0]);
  CheckRows(CheckLabelFile("f.csv", bytes, format));
  CheckRoundTrip(bytes, format.delimiter == 0 ? ',' : format.delimiter);
  return 0;
}

}  // namespace parvelt::fuzz
