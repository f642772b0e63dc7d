// CSV as RFC 4180 has it (the dialect --log-csv writes): records of fields separated by commas,
// a field quoted when it holds a comma, a quote or a line break, a quote inside doubled. Lines may
// end in CR LF or LF alone. A record's line is the line of the file it begins on, counted from 1,
// so a message can point at it even when a quoted field spans lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace parvelt {

struct CsvRecord {
  long line = 0;
  std::vector<std::string> fields;
};

// What stopped the parse: the line it was found on and why. Past a broken quote nothing can be
// told apart, so the parse ends there.
struct CsvFault {
  long line = 0;
  std::string what;
};

// Splits the text into records. An empty line holds no record and is passed over. Returns false,
// with the records before it kept, at a quote out of place or a quoted field never closed.
bool ParseCsv(std::string_view text, std::vector<CsvRecord>& records, CsvFault& fault);

}  // namespace parvelt
