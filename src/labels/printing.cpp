// Not built yet: placeholder so the menu runs; replaced by its own issue.
#include "labels/printing.h"

namespace parvelt {

void PrintLabels(App&, const std::string&) {}
void FillSampleLabel(Lines&) {}

}  // namespace parvelt
