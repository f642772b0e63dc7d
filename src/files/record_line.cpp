/*
 * Builds one record's text in memory, field by field.
 */
#include "files/record_line.h"

namespace parvelt {

std::string RecordLine(std::initializer_list<std::string_view> fields) {
  std::string line;
  for (std::string_view field : fields) {
    // Even an empty field adds its quotes, so only the first skips the comma.
    if (!line.empty()) line += ',';
    line += '"';
    for (char ch : field) line += ch == '"' ? '\'' : ch;
    line += '"';
  }
  return line + "\r\n";
}

}  // namespace parvelt
