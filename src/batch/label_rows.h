// The rows of a label file checked as the Ship-To screen would take them. The file is CSV with a
// header row naming its columns: company, address, city, province_state_country, postal_zip,
// comment (all six needed), labels (a count of one or two digits; 1 when left out), date and time
// (ignored, so --log-csv output prints again). Each field is UTF-8, taken as the operator would
// type it: an accented letter as its ASCII letters (base/ascii_fold.h), an empty field as one
// blank; what is then left must be " " to "~" and fit the screen's field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/app.h"

namespace parvelt {

// One row as a typed run would have it: Ship-To slots 1 to 6 and the label count as typed.
struct LabelRow {
  long line = 0;  // of the file, for messages
  Lines shipTo{};
  std::string labels;
};

// Every row of the text, or, when any is refused, a message for each problem
// ("NAME:LINE: city: 23 characters, at most 19"); rows is then left empty.
struct LabelFile {
  std::vector<LabelRow> rows;
  std::vector<std::string> problems;
};

LabelFile CheckLabelFile(std::string_view name, std::string_view text);

// A field as the entry fields would hold it once typed, or the reason it cannot be typed.
bool TypedField(std::string_view utf8, std::string& typed, std::string& why);

}  // namespace parvelt
