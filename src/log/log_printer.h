// The printer of the log printout: a label printer prints labels only, so a printout meant for one
// is refused before anything is opened or sent.
#pragma once

#include "shell/app.h"

namespace parvelt {

// True, after telling the operator and waiting for a key, when the printout would go to a label
// printer's language (PARVELT_LOG_PRINTER unset and PARVELT_PRINTER zpl: or epl:, or
// PARVELT_LOG_PRINTER itself one).
bool LogPrinterRefused(App& app);

}  // namespace parvelt
