/*
 * Reads CSV text from a byte source block by block and hands out one record at a time. Fill
 * converts each block to UTF-8 into a buffer; Peek looks at its next byte, and Get takes it and
 * counts it against the limits. The field readers leave the delimiter or line end for ReadRecord
 * to take. The first fault ends the reading for good, and a false from Next means either the end
 * or a fault, which Faulted tells apart.
 */
#include "batch/csv_input.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace parvelt {

namespace {

constexpr size_t kBlock = 64 * 1024;

// A line of delimiters alone, such as ",,", counts as empty too.
bool Empty(const CsvRecord& record, size_t used) {
  for (size_t i = 0; i < used; ++i) {
    if (!record.fields[i].empty()) return false;
  }
  return true;
}

}  // namespace

// The view shrinks by what was copied, so that the call after the last byte returns 0, the end.
long StringSource::Read(char* to, size_t size, std::string& /*why*/) {
  const size_t n = std::min(size, text_.size());
  std::memcpy(to, text_.data(), n);
  text_.remove_prefix(n);
  return static_cast<long>(n);
}

// More bytes at the end of the buffer, what has been taken dropped once it is half of it.
bool CsvReader::Fill() {
  if (ended_ || Faulted()) return false;
  // Dropping only when at least half is taken keeps the moving of bytes small against the reading.
  // As at_ may become 0 here, a position in the buffer must be worked out again after each Fill.
  if (at_ > 0 && at_ * 2 >= buffer_.size()) {
    buffer_.erase(0, at_);
    at_ = 0;
  }
  static thread_local std::string raw, text;
  raw.resize(kBlock);
  std::string why;
  const long n = source_.Read(raw.data(), raw.size(), why);
  if (n <= 0) {
    ended_ = true;
    if (n < 0) Stop(0, why);
    return false;
  }
  std::string_view bytes(raw.data(), static_cast<size_t>(n));
  if (!started_) {
    started_ = true;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);  // a spreadsheet's mark
  }
  bytesRead_ += n;
  if (bytesRead_ > kInputMost) {
    return Stop(line_, "more than " + std::to_string(kInputMost) +
                           " bytes (1 GB), the most a batch reads: split the file");
  }
  ToUtf8(encoding_, bytes, text);
  buffer_ += text;
  return true;
}

int CsvReader::Peek() {
  // A loop, for a Fill may succeed and still add no character.
  while (at_ >= buffer_.size()) {
    if (!Fill()) return -1;
  }
  return static_cast<unsigned char>(buffer_[at_]);
}

// The byte taken, counted against the limits of a line and a record.
int CsvReader::Get() {
  const int ch = Peek();
  if (ch < 0) return ch;
  ++at_;
  if (ch == '\n') {
    ++line_;
    lineBytes_ = 0;
  } else if (++lineBytes_ > kLineMost) {
    Stop(line_, "longer than " + std::to_string(kLineMost) +
                    " bytes (64 KB), the most a line may hold; nothing past it is read");
    return -1;
  }
  // A quoted field may run over many lines, each starting lineBytes_ afresh, so the record needs a
  // count of its own.
  if (++recordBytes_ > kLineMost + 2) {
    Stop(line_, "a record longer than " + std::to_string(kLineMost) +
                    " bytes (64 KB), the most one may hold; nothing past it is read");
    return -1;
  }
  return ch;
}

bool CsvReader::Stop(long line, std::string what) {
  // Only the first fault is kept; callers may report a follow-on one without hiding the cause.
  if (!Faulted()) fault_ = {line, std::move(what)};
  ended_ = true;
  return false;
}

// Looks ahead in the first line without taking anything. Delimiters inside quotes do not count: in
// "a,b";c;d the comma has 0 and the semicolon 2, so the semicolon is chosen. On a tie the earlier
// candidate wins, and a line with none gets the comma.
char CsvReader::FindDelimiter() {
  while (!ended_ && buffer_.find('\n', at_) == std::string::npos && buffer_.size() < kLineMost) {
    Fill();
  }
  const size_t end = std::min(buffer_.find('\n', at_), buffer_.size());
  std::array<size_t, 3> counts{};
  static constexpr std::array<char, 3> kCandidates{',', ';', '\t'};
  bool quoted = false;
  for (size_t i = at_; i < end; ++i) {
    // A doubled quote flips this twice and so leaves the state as it was.
    quoted = quoted != (buffer_[i] == '"');
    for (size_t c = 0; c < kCandidates.size(); ++c)
      counts[c] += !quoted && buffer_[i] == kCandidates[c];
  }
  const size_t best =
      static_cast<size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
  return counts[best] > 0 ? kCandidates[best] : ',';
}

// A line end at the position, taken: CR LF or LF.
bool CsvReader::AtLineEnd() {
  const int ch = Peek();
  if (ch == '\n') return Get() >= 0;
  if (ch != '\r') return false;
  // The CR may be the last byte of a block, so the next one is fetched before deciding whether an
  // LF follows.
  if (at_ + 1 >= buffer_.size()) Fill();
  if (at_ + 1 < buffer_.size() && buffer_[at_ + 1] == '\n') {
    Get();
    return Get() >= 0;
  }
  return false;
}

// A CR without an LF after it is kept as data; only CR LF or LF ends the line.
bool CsvReader::Plain(std::string& field) {
  for (int ch = Peek(); ch >= 0 && ch != delimiter_ && ch != '\n'; ch = Peek()) {
    if (ch == '"') return Stop(line_, "a quote inside a field that does not begin with one");
    if (ch == '\r') {
      if (at_ + 1 >= buffer_.size()) Fill();
      if (at_ + 1 < buffer_.size() && buffer_[at_ + 1] == '\n') break;  // the line's end
    }
    if (Get() < 0) return false;
    field += static_cast<char>(ch);
  }
  return !Faulted();
}

bool CsvReader::Quoted(std::string& field, size_t fieldNumber) {
  // An unclosed quote swallows the rest of the input, so the fault names the line where it opened.
  const long opened = line_;
  Get();
  for (;;) {
    const int ch = Get();
    if (ch < 0) return Faulted() ? false : Stop(opened, "a quoted field that is never closed");
    if (ch != '"') {
      field += static_cast<char>(ch);
      continue;
    }
    // A quote followed by another stands for one quote: "a ""b""" yields a "b". A quote followed
    // by anything else closes the field.
    if (Peek() != '"') break;
    Get();
    field += '"';
  }
  const int next = Peek();
  // A CR is let through here; ReadRecord refuses it if no LF follows.
  if (next < 0 || next == delimiter_ || next == '\n' || next == '\r') return !Faulted();
  return Stop(line_, "text after the closing quote of field " + std::to_string(fieldNumber));
}

bool CsvReader::ReadRecord(CsvRecord& record, size_t& used) {
  record.line = line_;
  recordBytes_ = 0;
  used = 0;
  for (;;) {
    // Fields are reused from record to record to save allocations, so those from used on may hold
    // old values until Next cuts them off.
    if (record.fields.size() <= used) record.fields.emplace_back();
    std::string& field = record.fields[used++];
    field.clear();
    if (!(Peek() == '"' ? Quoted(field, used) : Plain(field))) return false;
    const int ch = Peek();
    // The input may end without a line end; "a," at the end gives two fields, the second empty.
    if (ch < 0) return !Faulted();
    if (ch == delimiter_) {
      Get();
      continue;
    }
    if (AtLineEnd()) return true;
    // Plain stops only at a delimiter, a line end or the end of the input, so what is left here
    // followed a quoted field, or a limit was hit, whose fault Stop keeps.
    return Stop(line_, "text after the closing quote of field " + std::to_string(used));
  }
}

bool CsvReader::Next(CsvRecord& record) {
  while (!Faulted() && Peek() >= 0) {
    size_t used = 0;
    if (!ReadRecord(record, used)) return false;
    record.fields.resize(used);
    if (!Empty(record, used)) return true;
  }
  return false;
}

// On a fault the records read before it stay in records.
bool ParseCsv(std::string_view text, std::vector<CsvRecord>& records, CsvFault& fault) {
  StringSource source(text);
  CsvReader reader(source, TextEncoding::kUtf8);
  CsvRecord record;
  while (reader.Next(record)) records.push_back(record);
  fault = reader.Fault();
  return !reader.Faulted();
}

}  // namespace parvelt
