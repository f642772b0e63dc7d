// The shipping log as CSV for spreadsheets and ERP imports (parvelt --log-csv).
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace parvelt {

// Writes the log at path (empty: ship.shp of the current folder; the file name is matched without
// regard to case) to out as RFC 4180 CSV with a header row, CR LF line ends, ISO dates and UTF-8
// texts. Reads the log once, record by record. Returns the exit status: 0, or 1 after a one-line
// message on err when there is no log, the last record is cut short (the whole records before it
// are written) or reading or writing fails.
int WriteLogCsv(std::string_view path, std::ostream& out, std::ostream& err);
// The same to a file descriptor (not closed here), the writing on a thread of its own beside the
// reading and converting.
int WriteLogCsv(std::string_view path, int fd, std::ostream& err);

// A CP437 byte string as UTF-8. Tab and line breaks stay; other control codes become the glyphs
// the PC shows for them, so no byte of the log reaches a terminal as a control code.
std::string Cp437ToUtf8(std::string_view text);

// A field as RFC 4180 writes it: quoted, quotes doubled, when it holds a comma, a quote or a line
// break.
std::string CsvField(std::string_view text);

// "mm-dd-yyyy" as "yyyy-mm-dd"; any other text unchanged.
std::string IsoDate(std::string_view date);

}  // namespace parvelt
