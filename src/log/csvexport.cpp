// The CSV export reads the log with the program's own item reader, a LogRecord at a time, and
// writes each record as soon as it is read, so memory stays one read buffer and one line whatever
// the size of the log. A log cut short in its last record (a crash while writing it, or a
// hand-edit) still gives every whole record before it.
#include "log/csvexport.h"

#include <array>
#include <memory>

#include "base/cp437.h"
#include "base/errors.h"
#include "files/io.h"
#include "files/item_reader.h"
#include "log/logfile.h"
#include "log/record.h"

namespace parvelt {

namespace {

constexpr std::string_view kHeader =
    "date,time,labels,company,address,city,province_state_country,postal_zip,comment\r\n";

struct Reason {
  int code;
  std::string_view text;
};

constexpr std::array<Reason, 8> kReasons{{
    {kFileNotFound, "no such file"},
    {kPermissionDenied, "permission denied"},
    {kPathAccessError, "not a readable file"},
    {kPathNotFound, "path not found"},
    {kBadFileName, "invalid file name"},
    {kTooManyFiles, "too many open files"},
    {kDeviceIoError, "input/output error"},
    {kDeviceUnavailable, "not a regular file"},
}};

std::string ReasonText(int code) {
  for (const Reason& reason : kReasons) {
    if (reason.code == code) return std::string(reason.text);
  }
  return "error " + std::to_string(code);
}

// Tab and line breaks are data in a CSV field; every other code is the glyph the PC shows.
char32_t Unicode(unsigned char code) {
  if (code == '\t' || code == '\r' || code == '\n') return code;
  return Cp437ToUnicode(code);
}

bool IsDigits(std::string_view text) {
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

void AppendCp437AsUtf8(std::string& out, std::string_view text) {
  for (char ch : text) {
    const auto code = static_cast<unsigned char>(ch);
    if (code >= 0x20 && code < 0x7F) {
      out += ch;
    } else {
      AppendUtf8(out, Unicode(code));
    }
  }
}

bool NeedsQuotes(std::string_view text) {
  for (char ch : text) {
    if (ch == ',' || ch == '"' || ch == '\r' || ch == '\n') return true;
  }
  return false;
}

void AppendCsvField(std::string& out, std::string_view text) {
  if (!NeedsQuotes(text)) {
    out += text;
    return;
  }
  out += '"';
  for (char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

// One record's line of CSV; text is a buffer kept from record to record.
void AppendRecord(std::string& line, std::string& text, const RecordSlots& items) {
  line.clear();
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) line += ',';
    text.clear();
    if (i == 0) {
      AppendCp437AsUtf8(text, IsoDate(*items[0]));
    } else {
      AppendCp437AsUtf8(text, *items[i]);
    }
    AppendCsvField(line, text);
  }
  line += "\r\n";
}

}  // namespace

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  AppendCp437AsUtf8(out, text);
  return out;
}

std::string CsvField(std::string_view text) {
  std::string out;
  AppendCsvField(out, text);
  return out;
}

std::string IsoDate(std::string_view date) {
  if (date.size() != 10 || date[2] != '-' || date[5] != '-' || !IsDigits(date.substr(0, 2)) ||
      !IsDigits(date.substr(3, 2)) || !IsDigits(date.substr(6, 4))) {
    return std::string(date);
  }
  return std::string(date.substr(6, 4)) + '-' + std::string(date.substr(0, 2)) + '-' +
         std::string(date.substr(3, 2));
}

int WriteLogCsv(std::string_view path, std::ostream& out, std::ostream& err) {
  const std::string shown = path.empty() ? std::string(kLogName) : std::string(path);
  const PathParts parts = SplitPath(path.empty() ? std::string_view(kLogName) : path);
  std::unique_ptr<TextReader> reader;
  if (int code = TextReader::Open(parts.dir, parts.name, reader)) {
    err << "parvelt: " << shown << ": " << ReasonText(code) << '\n';
    return 1;
  }
  out << kHeader;
  LogRecord record;
  const RecordSlots slots = SlotsOf(record);
  std::string line, text;
  for (long number = 1; !reader->AtEnd() && out; ++number) {
    int got = 0;
    const int code = ReadRecord(*reader, slots, got);
    if (code != kOk) {
      out.flush();
      err << "parvelt: " << shown << ": record " << number;
      if (code == kReadPastEnd) {
        err << " is cut short after " << got << " of its " << kRecordItems
            << " fields; only the records before it were written\n";
      } else {
        err << ": " << ReasonText(code) << '\n';
      }
      return 1;
    }
    if (reader->ItemCut()) {
      out.flush();
      err << "parvelt: " << shown << ": record " << number << " has a field longer than "
          << kMaxItem << " bytes; only the records before it were written\n";
      return 1;
    }
    AppendRecord(line, text, slots);
    out << line;
  }
  if (const int code = reader->TakeError()) {
    out.flush();
    err << "parvelt: " << shown << ": " << ReasonText(code)
        << " while reading; only the records before it were written\n";
    return 1;
  }
  if (!out.flush()) {
    err << "parvelt: cannot write the CSV to the output\n";
    return 1;
  }
  return 0;
}

}  // namespace parvelt
