// Not built yet: placeholder so the menu runs; replaced by its own issue.
#include "entry/shipto.h"

namespace parvelt {

void EnterShipTo(App&, Lines& shipTo, const Lines&) { shipTo[1] = "END"; }

}  // namespace parvelt
