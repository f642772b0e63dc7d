// The log printout of the log-maintenance menu: every record of the log on the printer, fifteen
// to a page under a header with the date, the time and the page number, in condensed print.
#pragma once

#include "shell/app.h"

namespace parvelt {

void PrintLog(App& app);

}  // namespace parvelt
