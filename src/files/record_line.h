// The line the program writes to its own files (from.shp, a record of ship.shp), the shape the
// text reader (files/text_reader.h) takes whole: the fields quoted, separated by commas, CR LF at
// the end. The format has no escape, so a double quote inside a field is stored as an apostrophe.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace parvelt {

std::string RecordLine(std::initializer_list<std::string_view> fields);

}  // namespace parvelt
