// A cell is read as the CSV writer made it: a quoted cell runs to a quote not doubled, and a
// comma or a line end outside quotes ends a cell. Only the first character of a cell's text is
// looked at, so the filter keeps no more than where it is in the line.
#include "log/spreadsheet_cells.h"

namespace parvelt {

namespace {

// What a spreadsheet takes as the start of a formula, and the two blanks that can hide one.
bool StartsFormula(char ch) {
  return ch == '=' || ch == '+' || ch == '-' || ch == '@' || ch == '\t' || ch == '\r';
}

}  // namespace

bool SpreadsheetCells::Put(char ch) {
  const auto put = [this](char c) { return to_->sputc(c) != traits_type::eof(); };
  switch (place_) {
    case Place::kCellStart:
      if (ch == '"') {
        place_ = Place::kQuotedStart;
        return put(ch);
      }
      if (ch == ',' || ch == '\r' || ch == '\n') return put(ch);  // an empty cell
      place_ = Place::kPlain;
      return (!StartsFormula(ch) || put('\'')) && put(ch);
    case Place::kQuotedStart:
      place_ = ch == '"' ? Place::kQuoteInQuoted : Place::kQuoted;
      return (ch == '"' || !StartsFormula(ch) || put('\'')) && put(ch);
    case Place::kQuoted:
      if (ch == '"') place_ = Place::kQuoteInQuoted;
      return put(ch);
    case Place::kQuoteInQuoted:  // a doubled quote goes on; any other byte follows the cell
      place_ = ch == '"' ? Place::kQuoted : Place::kPlain;
      if (ch == ',' || ch == '\r' || ch == '\n') place_ = Place::kCellStart;
      return put(ch);
    case Place::kPlain:
      if (ch == ',' || ch == '\r' || ch == '\n') place_ = Place::kCellStart;
      return put(ch);
  }
  return false;
}

SpreadsheetCells::int_type SpreadsheetCells::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  return Put(traits_type::to_char_type(ch)) ? ch : traits_type::eof();
}

std::streamsize SpreadsheetCells::xsputn(const char* text, std::streamsize size) {
  std::streamsize done = 0;
  while (done < size && Put(text[done])) ++done;
  return done;
}

}  // namespace parvelt
