#include "batch/csv_input.h"

namespace parvelt {

namespace {

// Walks the text a record at a time; at is the byte, line the line of the file it is on.
class CsvScanner {
 public:
  explicit CsvScanner(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ >= text_.size(); }
  long Line() const { return line_; }

  // One record; false at a fault, which is then filled in.
  bool Next(CsvRecord& record, CsvFault& fault) {
    record.line = line_;
    record.fields.clear();
    for (;;) {
      std::string field;
      const bool quoted = at_ < text_.size() && text_[at_] == '"';
      if (quoted ? !Quoted(field, fault) : !Plain(field, fault)) return false;
      record.fields.push_back(std::move(field));
      if (AtEnd()) return true;
      if (text_[at_] == ',') {
        ++at_;
        continue;
      }
      if (EndOfLine()) return true;
      fault = {line_,
               "text after the closing quote of field " + std::to_string(record.fields.size())};
      return false;
    }
  }

  // Passes over an empty line; true when there was one.
  bool SkipEmptyLine() { return EndOfLine(); }

 private:
  // A line end at the position, taken: CR LF or LF.
  bool EndOfLine() {
    if (text_.compare(at_, 2, "\r\n") == 0) {
      at_ += 2;
    } else if (at_ < text_.size() && text_[at_] == '\n') {
      ++at_;
    } else {
      return false;
    }
    ++line_;
    return true;
  }

  bool Plain(std::string& field, CsvFault& fault) {
    const size_t start = at_;
    while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '\n') {
      if (text_[at_] == '"') {
        fault = {line_, "a quote inside a field that does not begin with one"};
        return false;
      }
      ++at_;
    }
    field.assign(text_.substr(start, at_ - start));
    if (!field.empty() && field.back() == '\r' && at_ < text_.size() && text_[at_] == '\n') {
      field.pop_back();
      --at_;  // the CR belongs to the line end
    }
    return true;
  }

  bool Quoted(std::string& field, CsvFault& fault) {
    const long opened = line_;
    ++at_;
    for (;;) {
      const size_t quote = text_.find('"', at_);
      if (quote == std::string_view::npos) {
        fault = {opened, "a quoted field that is never closed"};
        return false;
      }
      const std::string_view part = text_.substr(at_, quote - at_);
      for (char ch : part) line_ += ch == '\n';
      field += part;
      at_ = quote + 1;
      if (at_ < text_.size() && text_[at_] == '"') {
        field += '"';
        ++at_;
        continue;
      }
      return true;
    }
  }

  std::string_view text_;
  size_t at_ = 0;
  long line_ = 1;
};

}  // namespace

bool ParseCsv(std::string_view text, std::vector<CsvRecord>& records, CsvFault& fault) {
  CsvScanner scanner(text);
  while (!scanner.AtEnd()) {
    if (scanner.SkipEmptyLine()) continue;
    CsvRecord record;
    if (!scanner.Next(record, fault)) return false;
    records.push_back(std::move(record));
  }
  return true;
}

}  // namespace parvelt
