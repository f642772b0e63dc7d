// The viewer's reprint: labels of the record on screen printed again, as its run printed them.
#pragma once

#include <string>

#include "shell/app.h"

namespace parvelt {

// Asks on row 24 which of the record's labels to print again (Enter for all, or one number),
// then prints them from ShipToLines slots 1 to 6 (the record on screen) with today's return
// address and the numbering F9 has set, through the label run's own printing. Nothing is logged:
// a reprint is a copy of a run already in the log. True when it printed (the screen is then the
// printing's, and the viewer draws its form again).
bool ReprintLabels(App& app, const std::string& labelCount);

}  // namespace parvelt
