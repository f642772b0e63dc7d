// Not built yet: placeholder so the menu runs; replaced by its own issue.
#include "entry/fromaddress.h"

namespace parvelt {

void LoadFromAddress(App&, Lines&) {}
void EditFromAddress(App&, Lines&) {}

}  // namespace parvelt
