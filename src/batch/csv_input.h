// CSV as RFC 4180 has it (the dialect --log-csv writes), read a record at a time from a source of
// bytes so that a file of any size takes the same memory: records of fields separated by a
// delimiter (a comma, or the semicolon or tab some spreadsheets write), a field quoted when it
// holds the delimiter, a quote or a line break, a quote inside doubled. Lines may end in CR LF or
// LF alone. A record's line is the line of the file it begins on, counted from 1, so a message
// can point at it even when a quoted field spans lines. A UTF-8 byte order mark before the first
// record is passed over; a file in another character set is turned into UTF-8 as it is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/text_encoding.h"

namespace parvelt {

// The longest line (or record, when a quoted field holds line breaks) a label file may hold, and
// the most bytes a batch reads.
inline constexpr size_t kLineMost = 64 * 1024;
inline constexpr int64_t kInputMost = int64_t{1} << 30;

// Where the bytes come from: a file, a pipe, a string.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to size bytes into to: how many, 0 at the end, -1 when reading failed (why says so) or
  // was stopped.
  virtual long Read(char* to, size_t size, std::string& why) = 0;
};

class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string_view text) : text_(text) {}
  long Read(char* to, size_t size, std::string& why) override;

 private:
  std::string_view text_;
};

struct CsvRecord {
  long line = 0;
  std::vector<std::string> fields;
};

// What stopped the reading: the line it was found on and why (line 0: the whole input, such as
// a read that failed). Past a broken quote nothing can be told apart, so the reading ends there.
struct CsvFault {
  long line = 0;
  std::string what;
};

class CsvReader {
 public:
  CsvReader(ByteSource& source, TextEncoding encoding) : source_(source), encoding_(encoding) {}

  // The delimiter the first line uses most of comma, semicolon and tab outside quotes (a comma
  // when it has none); to be asked before the first record.
  char FindDelimiter();
  void SetDelimiter(char delimiter) { delimiter_ = delimiter; }

  // The next record that holds anything (an empty line, or one of empty fields only, holds none);
  // false at the end, or at a fault, which Faulted() then says.
  bool Next(CsvRecord& record);
  bool Faulted() const { return !fault_.what.empty(); }
  const CsvFault& Fault() const { return fault_; }

 private:
  bool Fill();
  int Peek();
  int Get();
  bool Stop(long line, std::string what);
  bool ReadRecord(CsvRecord& record, size_t& used);
  bool Quoted(std::string& field, size_t fieldNumber);
  bool Plain(std::string& field);
  bool AtLineEnd();

  ByteSource& source_;
  TextEncoding encoding_;
  char delimiter_ = ',';
  std::string buffer_;
  size_t at_ = 0;
  bool ended_ = false;
  bool started_ = false;
  int64_t bytesRead_ = 0;
  long line_ = 1;
  size_t lineBytes_ = 0;
  size_t recordBytes_ = 0;
  CsvFault fault_;
};

// Every record of the text, for a text in memory; false at a fault.
bool ParseCsv(std::string_view text, std::vector<CsvRecord>& records, CsvFault& fault);

}  // namespace parvelt
