#include "log/spreadsheet_cells.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace parvelt {
namespace {

std::string Defused(const std::string& csv) {
  std::ostringstream to;
  SpreadsheetCells cells(to.rdbuf());
  std::ostream out(&cells);
  out << csv;
  out.flush();
  return to.str();
}

// Only the first character of a cell's text counts, quoted or not; quotes, commas and line ends
// inside a quoted cell are its text, not the start of another.
TEST(SpreadsheetCells, AnApostropheBeforeEveryCellThatWouldRun) {
  struct Case {
    const char* csv;
    const char* defused;
  };
  const Case kCases[] = {
      {"=1+1,+2,-3,@A1\r\n", "'=1+1,'+2,'-3,'@A1\r\n"},
      {"a=1,b+2,c\r\n", "a=1,b+2,c\r\n"},
      {",=x,,\r\n=y\r\n", ",'=x,,\r\n'=y\r\n"},
      {"\"=a,b\",\"x\"\"=y\",\"\"\"=z\"\r\n", "\"'=a,b\",\"x\"\"=y\",\"\"\"=z\"\r\n"},
      {"\"a\r\n=b\",\"\r=c\"\r\n", "\"a\r\n=b\",\"'\r=c\"\r\n"},
      {"\t1,\"\t2\",\"\",=\r\n", "'\t1,\"'\t2\",\"\",'=\r\n"},
      {"", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(Defused(c.csv), c.defused) << c.csv;
}

// Written a byte at a time, as a stream may hand it on, the cells are the same.
TEST(SpreadsheetCells, ByteByByteAsInOneWrite) {
  const std::string csv = "\"=a,b\",-1,x\r\n@y,\"q\"\"\",+\r\n";
  std::ostringstream to;
  SpreadsheetCells cells(to.rdbuf());
  std::ostream out(&cells);
  for (char ch : csv) out.put(ch);
  out.flush();
  EXPECT_EQ(to.str(), Defused(csv));
  EXPECT_EQ(to.str(), "\"'=a,b\",'-1,x\r\n'@y,\"q\"\"\",'+\r\n");
}

}  // namespace
}  // namespace parvelt
