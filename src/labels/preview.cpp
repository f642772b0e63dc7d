// Not built yet: placeholder so the menu runs; replaced by its own issue.
#include "labels/preview.h"

namespace parvelt {

void ShowLabel(App&, const Lines&, const Lines&) {}
void ShowFromAddress(App&, const Lines&) {}

}  // namespace parvelt
