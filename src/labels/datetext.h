#pragma once

#include <string>

#include "shell/app.h"

namespace parvelt {

// The clock's date in words ("Apirl 5 1990"); runs the date and time commands first when the
// clock's year is not plausible.
void BuildDateText(App& app, std::string& todayText);

}  // namespace parvelt
