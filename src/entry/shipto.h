#pragma once

#include "shell/app.h"

namespace parvelt {

// The Ship-To entry and correction screen; fills ShipToLines slots 1 to 6.
void EnterShipTo(App& app, Lines& shipTo, const Lines& from);

}  // namespace parvelt
