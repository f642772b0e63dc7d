// The shipping log as CSV for spreadsheets and ERP imports (parvelt --log-csv).
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace parvelt {

// Writes the log at path (empty: ship.shp of the current folder; the file name is matched without
// regard to case) to out as RFC 4180 CSV with a header row, CR LF line ends, ISO dates and UTF-8
// texts (control codes as the PC's glyphs, but tab and line breaks: base/cp437.h). Reads the log
// once, record by record. Returns the exit status: 0, or 1 after a one-line message on err when
// there is no log, the last record is cut short (the whole records before it are written) or
// reading or writing fails.
int WriteLogCsv(std::string_view path, std::ostream& out, std::ostream& err);
// The same to a file descriptor (not closed here), the writing on a thread of its own beside the
// reading and converting.
int WriteLogCsv(std::string_view path, int fd, std::ostream& err);

// A field as RFC 4180 writes it: quoted, quotes doubled, when it holds a comma, a quote or a line
// break.
std::string CsvField(std::string_view text);

// "mm-dd-yyyy" as "yyyy-mm-dd"; any other text unchanged.
std::string IsoDate(std::string_view date);

}  // namespace parvelt
