// Not built yet: placeholder so the menu runs; replaced by its own issue.
#include "log/viewer.h"

namespace parvelt {

void ViewLog(App&) {}

}  // namespace parvelt
