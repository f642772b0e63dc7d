// The CSV export made safe to open in a spreadsheet (parvelt --log-csv --spreadsheet).
//
// A spreadsheet takes a cell that begins with = + - or @ as a formula and runs it: a company typed
// as =HYPERLINK(...) would become a link, or worse. The usual defence against such CSV injection is
// an apostrophe in front of every cell that begins with one of those, a tab or a carriage return:
// the spreadsheet shows the text and hides the apostrophe. Such a file no longer reads back as the
// log's own texts, so the plain export (--log-csv alone) stays as it is.
#pragma once

#include <streambuf>

namespace parvelt {

// A stream buffer that passes RFC 4180 CSV on to another, putting the apostrophe at the start of
// every cell that needs it (inside the quotes of a quoted one). It holds no bytes of its own.
class SpreadsheetCells : public std::streambuf {
 public:
  explicit SpreadsheetCells(std::streambuf* to) : to_(to) {}

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* text, std::streamsize size) override;
  int sync() override { return to_->pubsync(); }

 private:
  enum class Place : unsigned char { kCellStart, kQuotedStart, kQuoted, kQuoteInQuoted, kPlain };
  bool Put(char ch);

  std::streambuf* to_;
  Place place_ = Place::kCellStart;
};

}  // namespace parvelt
