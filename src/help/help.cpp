// Not built yet: placeholder so the menu runs; replaced by its own issue.
#include "help/help.h"

namespace parvelt {

void ShowHelp(App&) {}

}  // namespace parvelt
