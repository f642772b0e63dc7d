// The CSV export over an arbitrary ship.shp: the output, read back by a plain RFC 4180 reader,
// is the header and one row of a record's items per whole record, each field the record's item in
// UTF-8; it is valid UTF-8 without control codes but tab and line breaks; the status is 0 exactly
// when no record is cut short.
#include <sstream>

#include "base/cp437.h"
#include "fuzz.h"
#include "log/csvexport.h"
#include "log/record.h"

namespace parvelt::fuzz {

namespace {

using Row = std::vector<std::string>;

// Reads RFC 4180 rows (CR LF ends a row; quoted fields may hold anything, quotes doubled).
bool ParseCsv(std::string_view csv, std::vector<Row>& rows) {
  size_t at = 0;
  while (at < csv.size()) {
    Row row;
    for (;;) {
      std::string field;
      if (at < csv.size() && csv[at] == '"') {
        for (++at;; ++at) {
          if (at >= csv.size()) return false;
          if (csv[at] == '"' && (at + 1 >= csv.size() || csv[at + 1] != '"')) break;
          if (csv[at] == '"') ++at;
          field += csv[at];
        }
        ++at;
      } else {
        while (at < csv.size() && csv[at] != ',' && csv[at] != '\r' && csv[at] != '"' &&
               csv[at] != '\n')
          field += csv[at++];
      }
      row.push_back(field);
      if (at < csv.size() && csv[at] == ',') {
        ++at;
        continue;
      }
      if (csv.substr(at, 2) != "\r\n") return false;
      at += 2;
      break;
    }
    rows.push_back(std::move(row));
  }
  return true;
}

// UTF-8 of the Basic Multilingual Plane, shortest forms, no controls but tab, CR and LF.
bool CleanUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 0;
    if (n == 0 || i + n > text.size()) return false;
    if (n == 1 && (b == 0x7F || (b < 32 && b != '\t' && b != '\r' && b != '\n'))) return false;
    if (n == 2 && b < 0xC2) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

}  // namespace

int FuzzLogCsv(const uint8_t* data, size_t size) {
  const std::string_view log(reinterpret_cast<const char*>(data), size);
  WriteScratch("csv.shp", log);
  std::ostringstream out, err;
  const int status = WriteLogCsv(ScratchDir() + "/CSV.shp", out, err);
  const std::vector<ReferenceRecord> records = ReferenceRecords(log);
  const bool whole = records.empty() || records.back().whole;
  Require(status == (whole ? 0 : 1), "status 0 exactly when every record is whole");
  Require(err.str().empty() == whole, "a message exactly when a record is cut short");
  Require(CleanUtf8(out.str()), "the output is clean UTF-8");
  std::vector<Row> rows;
  Require(ParseCsv(out.str(), rows), "the output is RFC 4180 CSV");
  const size_t wholeCount = records.size() - (whole ? 0 : 1);
  Require(rows.size() == wholeCount + 1, "a header and one row per whole record");
  for (size_t r = 0; r + 1 < rows.size() && r < wholeCount; ++r) {
    Require(rows[r + 1].size() == kRecordItems, "a record's items a row");
    for (size_t f = 0; f < kRecordItems && f < rows[r + 1].size(); ++f) {
      const std::string& item = records[r].fields[f];
      Require(
          rows[r + 1][f] == Cp437ToUtf8(f == 0 ? IsoDate(item) : item, Cp437Controls::kAsGlyphs),
          "each field is the record's item");
    }
  }
  return 0;
}

}  // namespace parvelt::fuzz
