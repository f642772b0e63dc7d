// Not built yet: placeholder so the menu runs; replaced by its own issue.
#include "shell/errortrap.h"

namespace parvelt {

void ErrorTrap(App&, int) {}

}  // namespace parvelt
